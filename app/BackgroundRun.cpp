// The run on a worker thread, reporting each listed line and its end to the caller's thread.
#include "BackgroundRun.h"

#include "upgrade/Query.h"
#include "upgrade/StepError.h"

#include <exception>

namespace dbupdate::app {

namespace {

// Hands every line to a sink that lives on the context's thread.
class QueuedStepSink : public upgrade::StepSink {
public:
    QueuedStepSink(QObject& context, upgrade::StepSink& target)
        : context_(context), target_(target) {}

    void appendStep(std::string_view caption) override {
        QMetaObject::invokeMethod(
            &context_,
            [&target = target_, text = std::string(caption)] { target.appendStep(text); },
            Qt::QueuedConnection);
    }

    void setOutcome(std::string_view outcome) override {
        QMetaObject::invokeMethod(
            &context_,
            [&target = target_, text = std::string(outcome)] { target.setOutcome(text); },
            Qt::QueuedConnection);
    }

    void notice(std::string_view text) override {
        QMetaObject::invokeMethod(
            &context_, [&target = target_, line = std::string(text)] { target.notice(line); },
            Qt::QueuedConnection);
    }

    void progress(const upgrade::StepProgress& progress) override {
        QMetaObject::invokeMethod(
            &context_, [&target = target_, progress] { target.progress(progress); },
            Qt::QueuedConnection);
    }

private:
    QObject& context_;
    upgrade::StepSink& target_;
};

} // namespace

BackgroundRun::~BackgroundRun() {
    requestStop();
    if (worker_)
        worker_->wait();
}

void BackgroundRun::start(QObject& context, upgrade::StepSink& sink, Finished finished) {
    running_ = true;
    worker_.reset(QThread::create([this, &context, &sink, finished = std::move(finished)] {
        const RunOutcome outcome = runOnWorker(context, sink);
        QMetaObject::invokeMethod(
            &context,
            [this, finished, outcome] {
                worker_->wait();
                running_ = false;
                finished(outcome);
            },
            Qt::QueuedConnection);
    }));
    worker_->start();
}

RunOutcome BackgroundRun::runOnWorker(QObject& context, upgrade::StepSink& sink) {
    RunOutcome outcome;
    QueuedStepSink queued(context, sink);
    try {
        upgrade::Query query(*connection_);
        outcome.counts = run_.run(query, queued, &stopRequested_, lockWait_);
    } catch (const upgrade::RunStopped&) {
        outcome.ending = RunOutcome::Ending::Stopped;
    } catch (const upgrade::StepError& error) {
        outcome.ending = RunOutcome::Ending::Failed;
        outcome.error = error.what();
        outcome.stepName = error.stepName();
    } catch (const std::exception& error) {
        outcome.ending = RunOutcome::Ending::Failed;
        outcome.error = error.what();
    }
    return outcome;
}

} // namespace dbupdate::app
