/*
 * Runs one station session: it starts a tool on every port, then polls the ports until the session
 * is over, and returns the process exit code. A single Session holds the ports, the operator desk,
 * the tally and the interruption count. Each poll passes new Ctrl-C presses on to running tools,
 * advances every port and counts each run once when it ends. Interactive mode also reads keys and
 * redraws the table at most every 200 ms. Plain mode writes events per port and prints the tally
 * at the end.
 */
#include "session.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "live_table.h"
#include "operator_keys.h"
#include "plain_events.h"
#include "platform/terminal.h"
#include "tally.h"

namespace station {

namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(20);
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(200);
constexpr char HIDE_CURSOR[] = "\033[?25l";
constexpr char SHOW_CURSOR[] = "\033[?25h";

struct Session {
    // Points at the caller's settings, which must outlive the session; run_session sets it before
    // anything reads it.
    const StationSettings* settings = nullptr;
    std::vector<Port> ports;
    Desk desk;
    Tally tally;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    unsigned interruptions_passed_on = 0;
    bool run_unrecorded = false;  // a run's line is missing from the results file
    // Kept across redraws and handed by address to draw_table, which updates it.
    size_t drawn = 0;
};

bool any_running(const Session& session) {
    return std::any_of(session.ports.begin(), session.ports.end(),
                       [](const Port& port) { return port.run.running; });
}

// Each Ctrl-C of the operator goes on to every tool still running: a tool
// that does not end on the first gets the next.
void pass_interruption_on(Session* session) {
    const unsigned requested = interruptions_requested();
    // Comparing the requested count with the count already passed on makes each press reach the
    // tools once. For example, 2 requested after 1 passed on sends exactly one more interrupt to
    // each running tool.
    if (requested == session->interruptions_passed_on) {
        return;
    }
    session->interruptions_passed_on = requested;
    for (Port& port : session->ports) {
        if (port.run.running) {
            port.run.interrupted = true;
            interrupt_child(port.child);
        }
    }
}

void follow_ports(Session* session) {
    for (Port& port : session->ports) {
        follow_run(&port, *session->settings);
        if (!session->settings->interactive && port.run.running) {
            tell_events(&port);
        }
        // counted keeps a run from being tallied twice, since a stopped port is seen again on
        // every later poll.
        if (port.started && !port.run.running && !port.counted) {
            port.counted = true;
            count_run(&session->tally, port.run);
            // Once any run's line is missing from the results file, this stays true, which forces
            // the exit code to 1.
            session->run_unrecorded = session->run_unrecorded || !port.run.unrecorded.empty();
            if (!session->settings->interactive) {
                tell_events(&port);
                tell_ended(port);
            }
        }
    }
}

void take_keys(Session* session) {
    // Drains every waiting key before focus is checked, so several presses within one 20 ms poll
    // are all handled.
    for (int key = terminal_key(); key != NO_KEY; key = terminal_key()) {
        take_key(&session->desk, key);
    }
    keep_focus(&session->desk);
}

void draw(Session* session) {
    TableView view;
    view.ports = &session->ports;
    view.focus = session->desk.focus;
    view.repeat = session->settings->repeat;
    view.tally = tally_text(session->tally, std::chrono::steady_clock::now() - session->start);
    view.columns = terminal_columns();
    draw_table(table_lines(view), &session->drawn);
}

bool session_over(const Session& session) {
    if (any_running(session)) {
        return false;
    }
    // With nothing running, a non-repeating session ends. A repeating one ends only on the quit
    // key or after any interruption has been passed on.
    return !session.settings->repeat || session.desk.quit || session.interruptions_passed_on > 0;
}

void start_every_port(Session* session) {
    for (Port& port : session->ports) {
        start_run(&port, *session->settings);
        if (!session->settings->interactive) {
            tell_started(port);
        }
    }
}

// 0 only when every run of the session, on every port and every repeat,
// produced its drive or ended its timing test, and each is in the results
// file.
int exit_code(const Session& session) {
    // Checks the last run of each port, and an empty port list counts as all done.
    const bool all_done = std::all_of(session.ports.begin(), session.ports.end(), [](const Port& port) {
        const Outcome result = run_result(port.run);
        return result == Outcome::produced || result == Outcome::timing_test_done;
    });
    const bool none_failed = session.tally.failed == 0 && session.tally.cut_short == 0;
    return all_done && none_failed && !session.run_unrecorded ? 0 : 1;
}

void follow_interactive(Session* session) {
    std::fputs(HIDE_CURSOR, stdout);
    terminal_keys(true);
    // Starts at the clock's epoch so the first pass draws at once.
    auto last_draw = std::chrono::steady_clock::time_point{};
    for (;;) {
        pass_interruption_on(session);
        follow_ports(session);
        take_keys(session);
        // Tested before drawing, so the final state is drawn once after the loop instead.
        if (session_over(*session)) {
            break;
        }
        if (std::chrono::steady_clock::now() - last_draw >= REDRAW_INTERVAL) {
            draw(session);
            last_draw = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    // The final draw shows the ended runs before key input is switched off and the cursor is shown
    // again.
    draw(session);
    terminal_keys(false);
    std::fputs(SHOW_CURSOR, stdout);
}

void follow_plain(Session* session) {
    for (;;) {
        pass_interruption_on(session);
        follow_ports(session);
        if (session_over(*session)) {
            break;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    std::printf("%s\n",
                tally_text(session->tally, std::chrono::steady_clock::now() - session->start).c_str());
}

}  // namespace

int run_session(const StationSettings& settings, std::vector<Port> ports) {
    Session session;
    session.settings = &settings;
    session.ports = std::move(ports);
    // The desk points at session.ports and the settings, so it is wired only after the ports have
    // been moved in.
    session.desk.ports = &session.ports;
    session.desk.settings = &settings;
    // Watching starts before any tool does, so a Ctrl-C pressed during start-up is passed on at
    // the first poll.
    watch_interruption();
    start_every_port(&session);
    if (settings.interactive) {
        follow_interactive(&session);
    } else {
        follow_plain(&session);
    }
    // Pushes out the last table or tally line before the exit code is returned.
    std::fflush(stdout);
    return exit_code(session);
}

}  // namespace station
