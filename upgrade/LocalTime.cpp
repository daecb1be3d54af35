// The computer's own time-zone facts.
#include "LocalTime.h"

#include <QDateTime>
#include <QTimeZone>

namespace dbupdate::upgrade {

std::int32_t localStandardOffsetMinutes() {
    return QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTimeUtc()) / 60;
}

} // namespace dbupdate::upgrade
