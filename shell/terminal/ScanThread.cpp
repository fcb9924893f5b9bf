#include "shell/terminal/ScanThread.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/recording/RecordingPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/terminal/FindingMarks.h"

namespace {

std::thread scanThread;
bool running = false;  // the key thread's own view: set on start, cleared by finishScan

std::mutex lock;
std::condition_variable boxClosed;
bool treeMade = false;
bool treeTaken = false;  // the key thread has had the treeMade news
bool ended = false;
bool boxWaiting = false;
bool boxShown = false;
ShownMessage box;

int newsPipe[2] = {-1, -1};

void openNewsPipe() {
    if (newsPipe[0] >= 0) return;
    if (pipe2(newsPipe, O_NONBLOCK | O_CLOEXEC) != 0) newsPipe[0] = newsPipe[1] = -1;
}

void tellKeyThread() {
    const char byte = 1;
    if (newsPipe[1] >= 0 && write(newsPipe[1], &byte, 1) < 0) {
        // A full pipe already wakes the key thread.
    }
}

void drainNewsPipe() {
    char bytes[64];
    while (newsPipe[0] >= 0 && read(newsPipe[0], bytes, sizeof bytes) > 0) {
    }
}

// The scan thread's message box: the key thread shows it, the scan waits.
void showBoxThroughKeyThread(const ShownMessage& message) {
    std::unique_lock<std::mutex> held(lock);
    box = message;
    boxWaiting = true;
    boxShown = false;
    tellKeyThread();
    boxClosed.wait(held, [] { return boxShown; });
}

// The tree goes to the screen as soon as it is made; the details and the
// checks follow here, still inside the scan's view, so that nothing the scan
// read is read again and the key thread never waits on sysfs or usbfs.
// The details and findings are filled in place, as vorlank-dump fills them,
// and shared without a lock: the key thread reads none of them between the
// two news (terminalState.checking), and the lock taken with each news puts
// everything written before it ahead of the key thread's reads. A lock on
// every read would make the screen wait on the control requests after all.
void showTreeThenCheck() {
    {
        const std::lock_guard<std::mutex> held(lock);
        treeMade = true;
    }
    tellKeyThread();
    checkScanAfterwards();
}

void runScan(ScanKind kind) {
    if (kind == ScanKind::first) {
        runFirstScan(showTreeThenCheck);
    } else {
        startRecordedScan();  // S saves this scan alone
        runRefresh(showTreeThenCheck);
    }
    {
        const std::lock_guard<std::mutex> held(lock);
        ended = true;
    }
    tellKeyThread();
}

}  // namespace

void startScan(ScanKind kind) {
    if (running) return;
    openNewsPipe();
    {
        const std::lock_guard<std::mutex> held(lock);
        treeMade = treeTaken = ended = false;
        boxWaiting = false;
    }
    setMessageBoxHandler(showBoxThroughKeyThread);
    running = true;
    // The scan thread takes no signal: a resize or an ending signal reaches
    // the key thread, whose poll it wakes.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    scanThread = std::thread(runScan, kind);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool scanRunning() { return running; }

int scanNewsFd() {
    openNewsPipe();
    return newsPipe[0];
}

ScanNews takeScanNews(ShownMessage* message) {
    drainNewsPipe();
    const std::lock_guard<std::mutex> held(lock);
    if (boxWaiting) {
        boxWaiting = false;
        *message = box;
        return ScanNews::messageBox;
    }
    if (!running) return ScanNews::none;
    if (treeMade && !treeTaken) {
        treeTaken = true;
        return ScanNews::treeMade;
    }
    return ended ? ScanNews::ended : ScanNews::none;
}

void messageBoxClosed() {
    {
        const std::lock_guard<std::mutex> held(lock);
        boxShown = true;
    }
    boxClosed.notify_one();
}

void finishScan() {
    if (scanThread.joinable()) scanThread.join();
    running = false;
}
