// A long step's progress as the console shows it: on a terminal, in a log, and as JSON lines.
#include "cli/ConsoleStepList.h"
#include "cli/JsonStepList.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>

namespace dbupdate::cli {
namespace {

using namespace std::chrono_literals;
using upgrade::StepProgress;

const std::string caption = "Исправление типа в таблице \"Unit_Power\"";

StepProgress at(std::int64_t done, std::int64_t total, std::optional<int> secondsLeft = {}) {
    StepProgress progress;
    progress.rowsDone = done;
    progress.rowsTotal = total;
    if (secondsLeft)
        progress.timeLeft = std::chrono::seconds(*secondsLeft);
    return progress;
}

TEST(Progress, TextNamesRowsAndTimeLeft) {
    EXPECT_EQ(progressText(at(0, 1000)), "0 % (0 of 1000 rows)");
    EXPECT_EQ(progressText(at(370, 1000, 12)), "37 % (370 of 1000 rows, about 12 s left)");
    EXPECT_EQ(progressText(at(1000, 1000, 0)), "100 % (1000 of 1000 rows, about 0 s left)");
}

TEST(Progress, OnATerminalOneLineIsRewrittenAndErasedBeforeTheStepLine) {
    std::ostringstream out;
    std::ostringstream err;
    ConsoleStepList list(out, err, true);
    list.appendStep(caption);
    list.progress(at(0, 20000));
    list.progress(at(10000, 20000, 1));
    list.progress(at(20000, 20000, 0));
    list.setOutcome("Ok");
    const std::string prefix = "\rdbupdate-cli: " + caption + ": ";
    EXPECT_EQ(err.str(), prefix + "0 % (0 of 20000 rows)\x1b[K" + prefix +
                             "100 % (20000 of 20000 rows, about 0 s left)\x1b[K" + "\r\x1b[K")
        << "the middle state came within the interval";
    EXPECT_EQ(out.str(), caption + "\tOk\n") << "standard output keeps only the listed line";
}

TEST(Progress, ElsewhereALineAtTheStartAndTheEndOfAStep) {
    std::ostringstream out;
    std::ostringstream err;
    ConsoleStepList list(out, err, false);
    list.appendStep(caption);
    for (std::int64_t done = 0; done <= 30000; done += 10000)
        list.progress(at(done, 30000));
    list.setOutcome("Ok");
    const std::string prefix = "dbupdate-cli: " + caption + ": ";
    EXPECT_EQ(err.str(),
              prefix + "0 % (0 of 30000 rows)\n" + prefix + "100 % (30000 of 30000 rows)\n");
    EXPECT_EQ(out.str(), caption + "\tOk\n");
}

TEST(Progress, JsonObjectsBetweenTheStepLinesAtMostOnceASecond) {
    std::ostringstream out;
    JsonStepList list(out);
    list.appendStep(caption);
    list.progress(at(0, 30000));
    list.progress(at(10000, 30000, 4)); // within the second: left out
    std::this_thread::sleep_for(1100ms);
    list.progress(at(20000, 30000, 2));
    list.progress(at(30000, 30000, 0));
    list.setOutcome("Ok");

    std::istringstream lines(out.str());
    std::vector<QJsonObject> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    ASSERT_EQ(objects.size(), 4u) << out.str();
    const QString name = QString::fromStdString(caption);
    const struct {
        qint64 done;
        int percent;
        QJsonValue secondsLeft;
    } expected[] = {{0, 0, QJsonValue(QJsonValue::Null)}, {20000, 66, 2}, {30000, 100, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i].value("progress").toString(), name);
        EXPECT_EQ(objects[i].value("rowsDone").toInteger(), expected[i].done);
        EXPECT_EQ(objects[i].value("rowsTotal").toInteger(), 30000);
        EXPECT_EQ(objects[i].value("percent").toInt(), expected[i].percent);
        EXPECT_EQ(objects[i].value("secondsLeft"), expected[i].secondsLeft);
        EXPECT_EQ(objects[i].keys().size(), 5);
    }
    EXPECT_EQ(objects[3].value("caption").toString(), name);
    EXPECT_EQ(objects[3].value("outcome").toString(), QStringLiteral("Ok"));
}

} // namespace
} // namespace dbupdate::cli
