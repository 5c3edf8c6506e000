#include "platform/station_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace station {

void prepare_station_process() {
    // A standard descriptor left closed would be taken by a tool's pipe, and
    // the station's own output would go to that tool, or the tool's stream
    // would be closed. Opened in order, /dev/null takes the closed number.
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
            ::open("/dev/null", O_RDWR);
        }
    }
    // An ignored SIGCHLD, inherited, lets the system reap each tool before
    // the station learns how it ended.
    ::signal(SIGCHLD, SIG_DFL);
}

}  // namespace station
