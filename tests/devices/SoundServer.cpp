/*
 * Runs a private PulseAudio server with a null sink and makes it ALSA's default device through a
 * configuration file in a temporary folder. The constructor sets the environment, starts the
 * server and waits until its socket takes clients, so it must come before the code under test
 * opens a device.
 */
#include "tests/devices/SoundServer.h"

#include "tests/support/Wait.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

/// The client library synchronises in ways that ThreadSanitizer cannot see.
extern "C" char const* __tsan_default_suppressions()
{
    return "race:libpulse\n";
}

namespace velora::test {

namespace {

bool acceptsClients(std::string const& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    int const client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The socket's file alone proves nothing; connecting succeeds only once the server listens.
    bool const connected = connect(client, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
    close(client);
    return connected;
}

std::string pulsePcm(std::string const& socket, std::string const& device)
{
    return "{ type pulse server \"unix:" + socket + "\" device \"" + device + "\" }\n";
}

} // namespace

SoundServer::SoundServer(int channelCount)
{
    std::string const socket = folder_.file("socket");
    // Capture reads the monitor of the sink that playback writes to, which is how played samples
    // come back.
    std::string const configuration = "pcm.default { type asym\nplayback.pcm " + pulsePcm(socket, "out") +
                                      "capture.pcm " + pulsePcm(socket, "out.monitor") + "}\n";
    setenv("ALSA_CONFIG_PATH", folder_.write("alsa.conf", configuration).c_str(), 1);
    setenv("HOME", folder_.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);

    std::string const sink = "module-null-sink sink_name=out format=s16le norewinds=1 rate=" + std::to_string(kRate) +
                             " channels=" + std::to_string(channelCount);
    std::string const protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
    // The argument strings are built before the fork, so the child need not allocate memory, which
    // could deadlock if another thread held the heap's lock.
    process_ = fork();
    if (process_ == 0) {
        // The server must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execl(ZQ_PULSEAUDIO, "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
              "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-level=error", "-L", sink.c_str(), "-L",
              protocol.c_str(), nullptr);
        // Reached only when execl() fails; _exit() skips the exit handlers and buffers inherited
        // from the test.
        _exit(EXIT_FAILURE);
    }
    running_ = process_ > 0 && eventually([&] { return acceptsClients(socket); });
}

SoundServer::~SoundServer()
{
    kill();
    unsetenv("ALSA_CONFIG_PATH");
}

void SoundServer::kill()
{
    // A pid of -1 would signal every process it may reach. It also marks a server already ended,
    // so the destructor can call this again.
    if (process_ > 0) {
        ::kill(process_, SIGKILL);
        waitpid(process_, nullptr, 0);
    }
    process_ = -1;
    running_ = false;
}

Samples withoutSilence(Samples samples)
{
    // For example, 0 5 0 7 becomes 5 7.
    samples.erase(std::remove(samples.begin(), samples.end(), 0), samples.end());
    return samples;
}

} // namespace velora::test
