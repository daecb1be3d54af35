// The text shown when a run that listed steps has finished.
#include "RunSummary.h"

namespace dbupdate::upgrade {

std::string runSummary(std::int32_t good, std::int32_t bad) {
    std::string text = "Обновление завершено. ";
    if (good > 0)
        text += "Успешно: " + std::to_string(good) + ". ";
    if (bad > 0)
        text += "Ошибок: " + std::to_string(bad) + ". ";
    return text;
}

} // namespace dbupdate::upgrade
