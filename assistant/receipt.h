#pragma once
// The receipt of a paid payment: its fifteen lines drawn on a canvas (the printer's page, or
// a test's recording), the payment method named by the result file the payment library
// wrote, and the system's default printer as CUPS knows it.

#include <string>

#include "platform/platform.h"

// Where the receipt is drawn: a font of "黑体" at whole points, then texts at device units
// (x from the left, y from the top of the printable area).
class ReceiptCanvas {
public:
    virtual ~ReceiptCanvas() = default;
    virtual void select_font(int points) = 0;
    virtual void text_out(int x, int y, const CString& text) = 0;
};

struct ReceiptFields {
    CString amount; // fen, decimal text
    CString mer_ord_id;
    CString mer_name;
    CString dep_name;
    CString channel;        // the payment method's name, may be empty
    std::string printed_at; // "%Y-%m-%d %H:%M:%S"
};

// The customer-service line at the foot of the receipt.
constexpr const char* kReceiptServiceLine = "客服热线：400-800-6688";

// Draws the fifteen lines in order, each after selecting its font.
void draw_receipt(ReceiptCanvas& canvas, const ReceiptFields& fields);

// The payment method of an "ordSeq" by its first two characters; "" for none of the table.
CString pay_channel_name_of(const std::string& ord_seq);
// The method of the result file at path, only when its "merOrdId" is mer_ord_id (a file
// left by another payment names another payment's method); "" otherwise, and for a file
// that is missing, unreadable or no JSON object.
CString pay_channel_name_in_file(const std::string& path, const CString& mer_ord_id);

// The system's printers through CUPS.
namespace receipt_printer {

// The default destination's name; false when none is set or no printing system answers.
bool default_printer(std::string& name);

enum class State { Missing, Offline, Ready };
// Missing: no such destination. Offline: it is stopped or refuses jobs.
State printer_state(const std::string& name);

// Submits a picture file as a job named title; false when the job could not be created.
bool print_file(const std::string& name, const std::string& path, const std::string& title);

} // namespace receipt_printer
