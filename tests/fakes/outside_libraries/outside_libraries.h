#pragma once
// Places the outside-library doubles in a program folder where the payment library looks for
// them (SPOSDLL/mapservice.so, SPOSDLL/prepay/p_mapservice.so, pkdll/pksoftpos.so), scripts
// their answers and reads what they received. Link fake_outside_libraries_harness.

#include <string>

namespace fakeoutside {

class OutsideLibraries {
public:
    // Files of the library for a gateway: "0033" the prepay one, "0034" the standard one,
    // "0056" the insurance-card one.
    explicit OutsideLibraries(std::string program_dir);

    // Copies the double of the gateway's library into place (over one already there), with
    // no script and no record.
    void install(const std::string& gate_id) const;
    // Puts a double of the other entry there: a library that loads but lacks the entry.
    void install_without_entry(const std::string& gate_id) const;
    void remove(const std::string& gate_id) const;
    // The library's path in the program folder.
    std::string path(const std::string& gate_id) const;

    // Script files beside the library ("answer", "result", "strout", "resp_add_info").
    void script(const std::string& gate_id, const char* what, const std::string& bytes) const;
    // Record files beside it ("request", "strin", "add_info"); "" when never written.
    std::string received(const std::string& gate_id, const char* what) const;
    // How often the entry was called since install.
    int calls(const std::string& gate_id) const;

private:
    void copy_double(const std::string& built, const std::string& gate_id) const;

    std::string program_dir_;
};

} // namespace fakeoutside
