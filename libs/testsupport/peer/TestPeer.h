#pragma once

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

// Whether a peer starts a process group of its own (for a peer that starts
// programs of its own and stops them all together, see PrivateKeyringSession).
enum class PeerGroup { shared, own };

// A program a test starts beside it (a print service, the demo back end, a
// private session bus) must not outlive the test process, however that ends:
// killed by a test that runs it as a child, by CTest's time limit or by a
// crash, when no destructor runs. The kernel sends the program `signal` when
// the thread that started it ends, so start a peer from a thread that lives as
// long as the peer (the main thread); its owner still stops it when done.
inline void stopWithTestProcess(QProcess &process, int signal = SIGTERM,
                                PeerGroup group = PeerGroup::shared)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, signal, group] {
        if (group == PeerGroup::own)
            ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, signal);
        // The parent may have ended before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
}
