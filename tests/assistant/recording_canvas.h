#pragma once
// A receipt canvas that keeps every line: its font size, place and text.

#include <string>
#include <vector>

#include "assistant/assistant.h"

namespace assist_test {

class RecordingCanvas : public ReceiptCanvas {
public:
    struct Line {
        int points;
        int x;
        int y;
        std::string text;
    };
    void select_font(int points) override { points_ = points; }
    void text_out(int x, int y, const CString& text) override {
        lines.push_back({points_, x, y, text.str()});
    }
    std::vector<Line> lines;

private:
    int points_ = 0;
};

} // namespace assist_test
