/*
 * Turns each operator key into an action on a desk of ports. take_key first checks the focus
 * again, because tool output may have ended a run or cleared its question, then handles Tab, q, or
 * a key meant for the focused port. For a running port the key goes to its open question, answered
 * through the child's input; for an idle port, Enter starts its next run. The focus is an index
 * into the ports, or -1 when no port needs the operator.
 */
#include "operator_keys.h"

#include <algorithm>
#include <cctype>

#include "live_table.h"
#include "platform/terminal.h"

namespace station {

namespace {

constexpr int TAB = '\t';
constexpr int BACKSPACE = 0x7F;
constexpr int CTRL_H = 0x08;

bool is_enter(int key) {
    return key == '\r' || key == '\n';
}

bool focusable(const Desk& desk, int index) {
    return index >= 0 && index < static_cast<int>(desk.ports->size()) &&
           needs_operator((*desk.ports)[static_cast<size_t>(index)], desk.settings->repeat);
}

void move_focus(Desk* desk) {
    const int count = static_cast<int>(desk->ports->size());
    for (int step = 1; step <= count; ++step) {
        // The search starts after the current port and wraps around, so the current port is tried
        // last; with focus -1 and 3 ports, step 1 gives (-1+1+3)%3 = 0, the first port.
        const int next = (desk->focus + step + count) % count;
        if (focusable(*desk, next)) {
            desk->focus = next;
            return;
        }
    }
    desk->focus = -1;
}

void answer(Port* port, const std::string& text) {
    write_child_input(&port->child, text);
    port->run.console.question.reset();
    port->typed.clear();
}

void answer_count(Port* port, int key) {
    if (std::isdigit(key)) {
        port->typed += static_cast<char>(key);
    } else if ((key == BACKSPACE || key == CTRL_H) && !port->typed.empty()) {
        port->typed.pop_back();
    } else if (is_enter(key) && !port->typed.empty()) {
        // The tool's count reading skips a bare line end and waits on.
        answer(port, port->typed + "\n");
    }
}

// With no keys the answer is a count to type; "yn" takes either letter in any case; any other key
// set is sent whole on Enter or space.
void answer_question(Port* port, int key) {
    const std::string& keys = port->run.console.question->keys;
    if (keys.empty()) {
        answer_count(port, key);
    } else if (keys == "yn") {
        const char lower = static_cast<char>(std::tolower(key));
        if (keys.find(lower) != std::string::npos) {
            answer(port, std::string(1, lower));
        }
    } else if (is_enter(key) || key == ' ') {
        answer(port, keys);
    }
}

bool every_drive_waits(const Desk& desk) {
    return std::none_of(desk.ports->begin(), desk.ports->end(),
                        [](const Port& port) { return port.run.running; });
}

}  // namespace

void keep_focus(Desk* desk) {
    if (!focusable(*desk, desk->focus)) {
        move_focus(desk);
    }
}

void take_key(Desk* desk, int key) {
    // The tools' output since the last key may have ended a run or taken
    // its question away.
    keep_focus(desk);
    if (key == TAB) {
        move_focus(desk);
        return;
    }
    if (key == 'q' && desk->settings->repeat && every_drive_waits(*desk)) {
        desk->quit = true;
        return;
    }
    if (desk->focus < 0) {
        return;
    }
    Port* port = &(*desk->ports)[static_cast<size_t>(desk->focus)];
    if (port->run.running) {
        answer_question(port, key);
    } else if (is_enter(key) && interruptions_requested() == 0) {
        start_run(port, *desk->settings);
    }
}

}  // namespace station
