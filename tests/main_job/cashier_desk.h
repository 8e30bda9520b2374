#pragma once
// A cash desk for whole payments through VemtoraConsole: a program folder of its own (the
// console, libvemtora.so, configuration, keys) pointed at the test gateway server, a private
// X server of a chosen width, and a cashier played by xdotool, who acts on the library's
// windows as they appear (found by their role, "vemtora-<template id>").

#include <functional>
#include <string>
#include <vector>

#include "tests/fakes/gateway/fake_gateway.h"

namespace desk {

// The cashier's hands on one window.
class Window {
public:
    Window(std::string display, std::string x_id, int template_id)
        : display_(std::move(display)), x_id_(std::move(x_id)), template_id_(template_id) {}
    int template_id() const { return template_id_; }
    // Keys as xdotool names them ("Return", "Escape"), to this window.
    void key(const std::string& name) const;
    // Text typed into the control that has the focus.
    void type(const std::string& text) const;
    // A left click at a point of the window (pixels).
    void click(int x, int y) const;
    // The mouse wheel turned at a point of the window, notches towards the user (down).
    void scroll_down(int x, int y, int notches) const;

private:
    std::string display_;
    std::string x_id_;
    int template_id_;
};

// What the cashier does once a window of the template is the newest one shown.
struct Step {
    int template_id;
    std::function<void(const Window&)> act;
    // Only a window the cashier has not acted on yet (a newly opened one of the template).
    bool fresh = false;
};

struct Outcome {
    int exit_code = -1;       // -1: it did not end in time
    std::string output;       // the console's standard output
    std::string errors;       // and its standard error
    std::vector<int> windows; // templates of the windows that appeared, in order
    std::vector<std::string> answers; // each PayResp JSON the host got, UTF-8, in order
    std::string payresp;      // temp/payresp.txt as written (GBK, CR LF), "" when missing
    std::string log;          // this run's log lines (GBK)
    bool all_steps_ran = false;
    std::string diagnostics;  // what the desk saw when the console did not end in time
    // A window of the other layout than the desk's width calls for: the desk ended the run
    // at once, and this says which window, the display's geometry and the width the run
    // step read. Never a reason to run again: the cashier got the wrong window.
    std::string wrong_window;
};

class CashierDesk {
public:
    // width x 768 screen (the layouts switch at 1024 pixels). An empty display starts a
    // private X server; a given one (":0") is used as it is.
    CashierDesk(fakegw::FakeGateway& gateway, int width, std::string display = "");
    ~CashierDesk();
    CashierDesk(const CashierDesk&) = delete;
    CashierDesk& operator=(const CashierDesk&) = delete;

    const std::string& folder() const { return folder_; }
    const std::string& display() const { return display_; }
    // Rewrites the merchant configuration ("" removes every merchant id).
    void set_merchants(const std::string& mer_id_line);

    // Runs the console with the request (Base64) and plays the steps in order; with no
    // steps nobody acts (a person at the display). Ends the console after timeout_ms.
    Outcome pay(const std::string& request, const std::vector<Step>& steps, int timeout_ms);
    // The same with another host program, copied into the folder first.
    Outcome run(const std::string& program_path, const std::vector<std::string>& args,
                const std::vector<Step>& steps, int timeout_ms);

private:
    fakegw::FakeGateway& gateway_;
    int width_;
    std::string folder_;
    std::string display_;
};

// A pay request of one order, Base64 as a till sends it.
std::string pay_request(const std::string& mer_ord_id, const std::string& amount = "1205");
// The gateways the desk's sign-in hands out: "0011" takes codes "13" + 16 digits.
Json::Value test_gates();
constexpr const char* kMatchingCode = "134567890123456789";

// The layout a desk of this width must show: the templates of the other one are wrong.
// A host other than the console (program_path given) may show the large cashier dialog at
// any width: the modeless dialog of a reused sign-in is always the large one.
bool window_of_other_layout(int template_id, int width, bool console);

// The UTF-8 form of the log's GBK text, for messages.
std::string utf8(const std::string& gbk);

} // namespace desk
