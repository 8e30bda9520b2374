// VemToraAssistant: the shop-front program for a cash desk without till software.
#include "assistant/assistant.h"

int main() {
    return run_assistant();
}
