// The run on a worker thread, reporting each listed line and its end to the caller's thread.
#pragma once

#include "schema/UpgradeRun.h"
#include "upgrade/Connection.h"
#include "upgrade/StepSink.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace dbupdate::app {

struct RunOutcome {
    enum class Ending { Completed, Stopped, Failed };
    Ending ending = Ending::Completed;
    schema::RunCounts counts; // Completed only
    std::string error;        // Failed: the server's message
    std::string stepName;     // Failed: the step being done, when the error came from one
};

class BackgroundRun {
public:
    using Finished = std::function<void(const RunOutcome&)>;

    // Takes the connection opened at sign-in; from start() until the run ends only the
    // worker uses it.
    BackgroundRun(std::unique_ptr<upgrade::Connection> connection, schema::UpgradeRun run,
                  std::chrono::seconds lockWait = upgrade::defaultLockWait)
        : connection_(std::move(connection)), run_(std::move(run)), lockWait_(lockWait) {}
    // Asks the run to stop and waits for the worker.
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Runs once on a worker thread. Each line reaches `sink`, and at the end `finished`, through
    // queued calls on the thread of `context`, in the order they happened; `sink` must live as
    // long as `context`.
    void start(QObject& context, upgrade::StepSink& sink, Finished finished);

    // The run ends before its next step (never inside one) with Ending::Stopped.
    void requestStop() { stopRequested_ = true; }

    // True from start() until `finished` has been called.
    bool running() const { return running_; }

private:
    RunOutcome runOnWorker(QObject& context, upgrade::StepSink& sink);

    std::unique_ptr<upgrade::Connection> connection_;
    schema::UpgradeRun run_;
    std::chrono::seconds lockWait_;
    std::atomic<bool> stopRequested_ = false;
    bool running_ = false;
    std::unique_ptr<QThread> worker_;
};

} // namespace dbupdate::app
