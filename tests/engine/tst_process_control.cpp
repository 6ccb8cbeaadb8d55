/*
 * Drives real child processes through start, pause, resume, cancel and exit, and checks the
 * results through live process states and exit statuses. Small helpers start a three-process tree
 * and poll with a deadline, because a signal takes effect some time after it is sent. The
 * cancellation handle is tested with attached processes, with counting tasks, and through
 * runChildProcess while a second thread pauses or cancels the run. Further tests cover the
 * registry that cancels outstanding work and the splitter that turns output chunks into lines.
 */
#include "ChildProcess.h"
#include "ProcessTable.h"
#include "RunningWork.h"
#include "VideoDownloadCancellation.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

// State letters (R, S, T...) of every live process in a process group.
QList<QChar> groupStates(pid_t group)
{
    QList<QChar> states;
    for (pid_t pid : tavrin::test::liveGroupMembers(group))
        states.append(QChar(tavrin::test::processState(pid)));
    return states;
}

// Polls every 10 ms. The condition is tested before the deadline, so one that already holds
// succeeds even with a timeout of 0. It reports a timeout by returning false, which leaves the
// caller to decide whether that fails the test.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

int liveCount(pid_t group)
{
    return int(tavrin::test::liveGroupMembers(group).size());
}

// Waits for the tree to be complete before returning, so that a signal sent by the caller does not
// miss a sleep that has yet to be forked. The outcome of the wait is not passed on; a caller that
// depends on exactly three members checks the count itself. Returns null if the shell could not be
// started.
std::shared_ptr<ChildProcess> startTree()
{
    // Three processes in one group: the shell and two sleeps, one of them in the background.
    auto process = ChildProcess::start({"/bin/sh", {"-c", "sleep 100 & sleep 100; wait"}, {}, true});
    if (process)
        waitFor([&] { return liveCount(process->pid()) == 3; });
    return process;
}

// Counts the calls a handle forwards to its task. The counters are atomic, so they may be raised
// from any thread, and tests read them with load() to compare plain ints.
struct RecordingTask : CancellableTask {
    std::atomic<int> cancels = 0, suspends = 0, resumes = 0;
    void cancel() override { ++cancels; }
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
};

} // namespace

// Qt Test runs these private slots as tests in the order declared. The one ending in _data is not
// a test: it fills the table for the slot with the same base name.
class ProcessControlTest : public QObject {
    Q_OBJECT
private slots:
    void pauseResumeAndCancelTheWholeGroup();
    void cancelBeforeAttachKillsAtAttach();
    void pauseBeforeAttachStopsAtAttach();
    void exitedProcessIsNeverSignalled();
    void processNotLeadingItsGroupIsKilledAlone();
    void performUnlessCancelled();
    void tasks();
    void runDeliversLinesAndExitStatus();
    void runEndsWhenGrandchildHoldsThePipe();
    void runIsCancelledFromAnotherThread();
    void unreadableOutputKillsTheGroup();
    void childrenEndWithTheThreadThatStartedThem();
    void launchFailureIsReported();
    void runningWorkIsCancelledAndWaitedFor();
    void lineSplitting_data();
    void lineSplitting();
};

void ProcessControlTest::pauseResumeAndCancelTheWholeGroup()
{
    auto process = startTree();
    QVERIFY(process);
    const pid_t group = process->pid();
    QCOMPARE(liveCount(group), 3);

    auto handle = std::make_shared<VideoDownloadCancellation>();
    handle->attachProcess(process);
    handle->setPaused(true);
    // Comparing with a list of exactly three 'T' entries fails both when a member is still running
    // and when one has died, so a pause that reached just the shell would not pass.
    QVERIFY(waitFor([&] { return groupStates(group) == QList<QChar>(3, 'T'); }));
    QVERIFY(handle->isPaused());

    handle->setPaused(false);
    QVERIFY(waitFor([&] { return !groupStates(group).contains('T'); }));

    handle->cancel();
    QVERIFY(handle->isCancelled());
    QVERIFY(waitFor([&] { return liveCount(group) == 0; }));
    // Collects the leader's exit status after the group is gone. SIGKILL here shows that the shell
    // was killed rather than ending by itself once its sleeps had died.
    const ChildExit exit = process->waitForExit();
    QVERIFY(exit.signaled);
    QCOMPARE(exit.signal, SIGKILL);
}

// A cancel can arrive before there is a process to kill. The handle has to remember it and act on
// it inside attachProcess, otherwise the tree would run on for its full 100 seconds.
void ProcessControlTest::cancelBeforeAttachKillsAtAttach()
{
    auto handle = std::make_shared<VideoDownloadCancellation>();
    handle->cancel();
    auto process = startTree();
    QVERIFY(process);
    handle->attachProcess(process);
    QVERIFY(waitFor([&] { return liveCount(process->pid()) == 0; }));
    QVERIFY(handle->isCancelled());
    QVERIFY(process->waitForExit().signaled);
}

// The pause counterpart of the test above: the remembered pause must stop all three processes at
// attach, not just the shell.
void ProcessControlTest::pauseBeforeAttachStopsAtAttach()
{
    auto handle = std::make_shared<VideoDownloadCancellation>();
    handle->setPaused(true);
    auto process = startTree();
    QVERIFY(process);
    handle->attachProcess(process);
    QVERIFY(waitFor([&] { return groupStates(process->pid()) == QList<QChar>(3, 'T'); }));
    // The group is cancelled while still stopped. SIGKILL takes effect on stopped processes, so no
    // resume is needed first.
    handle->cancel();
    QVERIFY(waitFor([&] { return liveCount(process->pid()) == 0; }));
}

void ProcessControlTest::exitedProcessIsNeverSignalled()
{
    // A non-zero code makes the final checks meaningful: 7 has to come from the real exit status,
    // while 0 could be a default value.
    auto process = ChildProcess::start({"/bin/sh", {"-c", "exit 7"}, {}, true});
    QVERIFY(process);
    // Exited but not yet reaped: it no longer counts as running.
    QVERIFY(waitFor([&] { return !process->isRunning(); }));
    // A plain kill() on an exited but unreaped process still reports success, so the false
    // expected here depends on ChildProcess checking the state before it sends anything.
    QVERIFY(!process->signalProcess(SIGKILL));
    QVERIFY(!process->signalGroup(SIGKILL));

    auto handle = std::make_shared<VideoDownloadCancellation>();
    handle->attachProcess(process);
    handle->setPaused(true);
    handle->cancel();
    const ChildExit exit = process->waitForExit();
    QVERIFY(!exit.signaled); // the SIGSTOP/SIGKILL above never reached it
    QCOMPARE(exit.code, 7);

    // Reaped: the pid may already belong to someone else, so nothing is sent.
    QVERIFY(!process->isRunning());
    QVERIFY(!process->signalGroup(SIGKILL));
    QVERIFY(!process->leadsProcessGroup());
    // A child can be reaped just once, so after waitForExit the status has to come from a stored
    // copy.
    QCOMPARE(process->exitStatus()->code, 7);
}

void ProcessControlTest::processNotLeadingItsGroupIsKilledAlone()
{
    // A child that moves itself into this test's own process group: killing "its group" would kill
    // the test, so only the child may be signalled.
    const QString script = "import os, time\n"
                           "os.setpgid(0, os.getpgid(os.getppid()))\n"
                           "print('joined', flush=True)\n"
                           "time.sleep(100)\n";
    auto process = ChildProcess::start({"/usr/bin/python3", {"-c", script}, {}, true});
    QVERIFY(process);
    // The script prints after setpgid and flushes at once, because Python buffers output to a
    // pipe. Seeing "joined" therefore proves that the child has already changed groups; checked
    // earlier, it could still be leading its own.
    QByteArray output;
    QVERIFY(waitFor([&] {
        process->readOutput(output, 50);
        return output.contains("joined");
    }));
    QVERIFY(!process->leadsProcessGroup());
    // Reaching the next line is part of the test: a signal to the whole group would have killed
    // the test program too.
    VideoDownloadCancellation::killProcessGroup(process);
    const ChildExit exit = process->waitForExit();
    QVERIFY(exit.signaled);
    QCOMPARE(exit.signal, SIGKILL);
}

// The action runs while the handle's lock is held, so it cannot overlap with a cancel. The call
// returns true once the action has run, and false without running it if the handle was already
// cancelled. An exception from the action passes through to the caller.
void ProcessControlTest::performUnlessCancelled()
{
    VideoDownloadCancellation handle;
    int runs = 0;
    QVERIFY(handle.performUnlessCancelled([&] { ++runs; }));
    QCOMPARE(runs, 1);

    bool thrown = false;
    try {
        handle.performUnlessCancelled([] { throw std::runtime_error("move failed"); });
    } catch (const std::runtime_error &error) {
        thrown = QByteArray(error.what()) == "move failed";
    }
    QVERIFY(thrown);
    QVERIFY(!handle.isCancelled()); // the lock was released after the throw

    // A cancel arriving during the action waits for it to finish.
    std::atomic<bool> inside = false, cancelReturned = false;
    std::thread canceller;
    // The cancelling thread is started from inside the action, which guarantees that its cancel
    // arrives while the lock is held. The 100 ms sleep gives a cancel that does not wait enough
    // time to return and be noticed.
    QVERIFY(handle.performUnlessCancelled([&] {
        inside = true;
        canceller = std::thread([&] {
            handle.cancel();
            cancelReturned = true;
        });
        QThread::msleep(100);
        QVERIFY(!cancelReturned);
    }));
    canceller.join();
    QVERIFY(cancelReturned);
    // runs stays at 1 from the first call: the later actions did not touch it, and this one must
    // be refused.
    QVERIFY(!handle.performUnlessCancelled([&] { ++runs; }));
    QCOMPARE(runs, 1);
}

// Follows the forwarded calls by count: attaching while paused gives one suspend, unpausing one
// resume, pausing again a second suspend, and cancelling one cancel. A task attached after that is
// cancelled at once and gets no suspend from a later pause.
void ProcessControlTest::tasks()
{
    VideoDownloadCancellation handle;
    auto task = std::make_shared<RecordingTask>();
    handle.setPaused(true);
    handle.attachTask(task);
    QCOMPARE(task->suspends.load(), 1); // a task attached while paused starts paused
    QCOMPARE(task->resumes.load(), 0);
    handle.setPaused(false);
    QCOMPARE(task->resumes.load(), 1);
    handle.setPaused(true);
    QCOMPARE(task->suspends.load(), 2);
    handle.cancel();
    QCOMPARE(task->cancels.load(), 1);

    auto late = std::make_shared<RecordingTask>();
    handle.attachTask(late);
    QCOMPARE(late->cancels.load(), 1);
    handle.setPaused(true);
    QCOMPARE(late->suspends.load(), 0); // a cancelled handle keeps nothing
}

void ProcessControlTest::runDeliversLinesAndExitStatus()
{
    QStringList lines;
    // "three" has no newline, so the text that echo writes to stderr continues the same line and
    // gives "threeerr". This shows that both streams arrive through one pipe in the order written.
    // The \r\n after "two" counts as a single line end.
    const auto result = runChildProcess({"/bin/sh", {"-c", "printf 'one\\ntwo\\r\\nthree'; echo err >&2; exit 3"}, {}, true},
                                        nullptr, [&](const QString &line) { lines << line; });
    QVERIFY(result.launched);
    QCOMPARE(result.exit.code, 3);
    QVERIFY(!result.exit.succeeded());
    QCOMPARE(lines, QStringList({"one", "two", "threeerr"}));

    QTemporaryDir dir;
    lines.clear();
    const auto inFolder = runChildProcess({"/bin/pwd", {}, dir.path(), true}, nullptr,
                                          [&](const QString &line) { lines << line; });
    QVERIFY(inFolder.exit.succeeded());
    // The temporary path may contain a symbolic link, while pwd reports the resolved folder, so
    // the expected path is resolved too.
    QCOMPARE(lines, QStringList({QFileInfo(dir.path()).canonicalFilePath()}));

    // Arguments reach the child as they are: no shell ever sees them.
    lines.clear();
    runChildProcess({"/bin/echo", {"$(touch x); `id`", "--", "-x"}, {}, true}, nullptr,
                    [&](const QString &line) { lines << line; });
    QCOMPARE(lines, QStringList({"$(touch x); `id` -- -x"}));
}

// The background sleep inherits the write end of the output pipe, so end-of-file would not arrive
// for 30 seconds. The run must end soon after the shell exits, yet still deliver the line already
// written. The 5 second limit lies well below the sleep's 30.
void ProcessControlTest::runEndsWhenGrandchildHoldsThePipe()
{
    QElapsedTimer timer;
    timer.start();
    QStringList lines;
    const auto result = runChildProcess({"/bin/sh", {"-c", "sleep 30 & echo started; exit 0"}, {}, true}, nullptr,
                                        [&](const QString &line) { lines << line; });
    QVERIFY(result.exit.succeeded());
    QCOMPARE(lines, QStringList({"started"}));
    QVERIFY2(timer.elapsed() < 5000, "the orphaned sleep kept the run waiting");
}

void ProcessControlTest::runIsCancelledFromAnotherThread()
{
    auto handle = std::make_shared<VideoDownloadCancellation>();
    std::atomic<pid_t> group = 0;
    ChildRunResult result;
    std::thread runner([&] {
        // $$ is the shell's pid, which is also the id of the group it leads. The line callback
        // runs on the other thread, hence the atomic that carries the id to this one.
        result = runChildProcess({"/bin/sh", {"-c", "echo $$; sleep 100 & sleep 100; wait"}, {}, true}, handle,
                                 [&](const QString &line) { group = line.toInt(); });
    });
    QVERIFY(waitFor([&] { return group != 0 && liveCount(group) == 3; }));
    handle->setPaused(true);
    QVERIFY(waitFor([&] { return groupStates(group) == QList<QChar>(3, 'T'); }));
    handle->cancel(); // a stopped group dies too
    // result is a plain variable written by the runner thread, so it may be read only after this
    // join.
    runner.join();
    QVERIFY(result.exit.signaled);
    QCOMPARE(liveCount(group), 0);
}

void ProcessControlTest::unreadableOutputKillsTheGroup()
{
    std::atomic<pid_t> group = 0;
    ChildRunResult result;
    std::thread runner([&] {
        result = runChildProcess({"/bin/sh", {"-c", "echo $$; sleep 100 & sleep 100; wait"}, {}, true}, nullptr,
                                 [&](const QString &line) { group = line.toInt(); });
    });
    // A failed QVERIFY returns early, and destroying a std::thread that is still joinable ends the
    // program. The group is killed first so that the join does not have to sit out the sleeps.
    const auto cleanUp = qScopeGuard([&] {
        if (group && liveCount(group))
            ::kill(-group, SIGKILL);
        if (runner.joinable())
            runner.join();
    });
    QVERIFY(waitFor([&] { return group != 0 && liveCount(group) == 3; }));
    // The run was given no cancellation handle, so the kill expected next has to come from
    // runChildProcess itself when its read fails.
    QVERIFY(tavrin::test::breakOutputPipe(group));
    // Nobody would drain the child's output any more: the run ends and takes the group with it.
    QVERIFY(waitFor([&] { return liveCount(group) == 0; }, 3000));
    runner.join();
    // Disarms the kill in the scope guard: the group is gone and its id could be reused.
    group = 0;
    QVERIFY(result.readFailed);
    QVERIFY(result.exit.signaled);
}

// However the thread that started a child ends (with the program, for a kill -9 too), the child's
// whole group ends with it, helpers included.
void ProcessControlTest::childrenEndWithTheThreadThatStartedThem()
{
    std::shared_ptr<ChildProcess> process;
    // The thread ends as soon as the tree is up. The test sends no signal, so the end of that
    // thread is what must bring the group down.
    std::thread starter([&] { process = startTree(); });
    starter.join();
    QVERIFY(process);
    const pid_t group = process->pid();
    QVERIFY(waitFor([&] { return liveCount(group) == 0; }, 2000));
    QVERIFY(process->waitForExit().signaled);

    // A child started on a thread that is still there keeps running.
    auto kept = startTree();
    QVERIFY(kept);
    // Leaves time for a mistaken kill to show before the count is taken.
    QThread::msleep(300);
    QCOMPARE(liveCount(kept->pid()), 3);
}

void ProcessControlTest::launchFailureIsReported()
{
    const auto result = runChildProcess({"/nowhere/yt-dlp", {"--version"}, {}, true}, nullptr, {});
    QVERIFY(!result.launched);
    QVERIFY2(result.launchError.contains("/nowhere/yt-dlp"), qPrintable(result.launchError));
    QString error;
    // With no program given, start returns null and explains why through the error argument.
    QVERIFY(!ChildProcess::start({}, &error));
    QVERIFY(!error.isEmpty());
}

void ProcessControlTest::runningWorkIsCancelledAndWaitedFor()
{
    RunningWork work;
    // Two runs that clean up for a while once cancelled, and one that never lets go.
    std::atomic<int> cleanedUp = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        auto handle = std::make_shared<VideoDownloadCancellation>();
        // The registration lives in the thread's own copy of the lambda and is released when that
        // copy is destroyed, after the body has finished. A count of 0 therefore implies that
        // cleanedUp was already raised.
        threads.emplace_back([handle, &cleanedUp, registration = work.add(handle)] {
            while (!handle->isCancelled())
                QThread::msleep(10);
            QThread::msleep(200);
            ++cleanedUp;
        });
    }
    QCOMPARE(work.count(), std::size_t(2));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(work.cancelAllAndWait(std::chrono::seconds(5)));
    QCOMPARE(cleanedUp.load(), 2); // every clean-up ended before the wait did
    QCOMPARE(work.count(), std::size_t(0));
    // The two 200 ms clean-ups run side by side, so the wait should end long before its 5 second
    // limit.
    QVERIFY(clock.elapsed() < 2000);

    // Work that starts while the program ends is cancelled at once.
    auto late = std::make_shared<VideoDownloadCancellation>();
    {
        // The registry stays in its cancelling state after the wait above, so add() cancels the
        // new handle straight away. This scope holds the registration, which is why the next wait
        // has to time out and return false.
        const RunningWork::Registration registration = work.add(late);
        QVERIFY(late->isCancelled());
        // The wait is bounded: a registration that stays is reported, not waited for forever.
        clock.restart();
        QVERIFY(!work.cancelAllAndWait(std::chrono::milliseconds(300)));
        QVERIFY(clock.elapsed() < 1500);
    }
    QCOMPARE(work.count(), std::size_t(0));
    // Waiting on the registry does not join the threads, and each must be joined before the vector
    // is destroyed.
    for (std::thread &thread : threads)
        thread.join();
}

void ProcessControlTest::lineSplitting_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("split across chunks") << QList<QByteArray>{"ab", "c\nd", "e\n"} << QList<QByteArray>{"abc", "de"};
    // A lone \r ends a line, as progress output uses it. The empty piece between \r and \n is
    // dropped, and "done", which has no line end, comes out through finish().
    QTest::newRow("carriage returns") << QList<QByteArray>{"10%\r20%\r\n", "done"}
                                      << QList<QByteArray>{"10%", "20%", "done"};
    QTest::newRow("blank lines dropped") << QList<QByteArray>{"\n\n\nx\n\n"} << QList<QByteArray>{"x"};
    // Relies on the limit of 16 set in lineSplitting: 10 a's and 10 b's make 20 bytes across two
    // chunks, so 10 a's and 6 b's are kept. The rest of that line is discarded, and "ok" starts
    // afresh.
    QTest::newRow("overlong line cut") << QList<QByteArray>{QByteArray(10, 'a'), QByteArray(10, 'b') + "\nok\n"}
                                       << QList<QByteArray>{"aaaaaaaaaabbbbbb", "ok"};
}

void ProcessControlTest::lineSplitting()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);
    LineSplitter splitter(16);
    QList<QByteArray> seen;
    for (const QByteArray &chunk : chunks)
        splitter.feed(chunk, [&](const QByteArray &line) { seen << line; });
    // Hands over a last line that had no terminator; without this call the "carriage returns" row
    // would lose "done".
    splitter.finish([&](const QByteArray &line) { seen << line; });
    QCOMPARE(seen, lines);
}

// Uses a QCoreApplication, so the tests need no display. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ProcessControlTest)
#include "tst_process_control.moc"
