// The built-in reference values of version 7.10. Masks are written in hexadecimal to show
// their bits; the statements carry them in decimal.
#include "ReferenceValues.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dbupdate::schema {

namespace {

struct DeviceType {
    std::int32_t typeId;
    std::int32_t possibility;    // capability mask, written as its decimal value
    std::string_view checkName;  // passed to the mask check; empty: the type is never checked
    std::string_view createName; // passed when creating; empty: the type is never created
};

constexpr std::string_view never;

// "ВТК" is three Cyrillic letters; "ВТK" ends in the Latin letter K. Types 56 and 57 end up
// with the Latin form, written by the fixed renames that follow their check and create.
// clang-format off
constexpr DeviceType deviceTypeTable[] = {
    // type_id, possibility, name for the check, name for the create
    {1,   0x6001,   "Навир 310.05", never},
    {8,   0x104001, "Навир 520.11", never},
    {15,  0x144001, "Навир 520.12", never}, // then renamed to "ВТК 520.12" when it still has this name
    {20,  0x506,    never,          "Навир 905 (Rs-485)"},
    {56,  0x104201, "ВТК 560.11",   "ВТK 560.11"},
    {57,  0x144201, "ВТК 560.12",   "ВТК 560.12"},
    {58,  0x84505,  never,          "Навир 730.21"},
    {59,  0x2C4505, "Навир 730.22", "Навир 730.22"},
    {60,  0xC4505,  never,          "Навир 730.17"},
    {61,  0x84405,  never,          "Навир 650.21"},
    {62,  0x2C4405, "Навир 650.22", "Навир 650.22"},
    {63,  0x84407,  "Навир 610.11", "Навир 610.11"},
    {64,  0xC4407,  "Навир 610.12", "Навир 610.12"},
    {66,  0x84407,  "Навир 640.11", never},
    {67,  0x84505,  "Навир 730.11", never},
    {68,  0x2C4405, "Навир 650.12", never},
    {69,  0xC4407,  "Навир 640.12", never},
    {71,  0x505,    never,          "Навир 370.06 + Навир 925"},
    {126, 0x80504,  never,          "Навир 816"},
    {127, 0x80504,  never,          "Навир 815"},
    {131, 0x808,    never,          "Модем для Навир 815"}, // then renamed to "Модем для Навир 815(816)"
    {132, 0x1008,   never,          "Навир 470.08"},
    {271, 0x44005,  never,          "Навир 520.12"},
    {312, 0x4205,   never,          "Навир 560.11"},
    {313, 0x44205,  never,          "Навир 560.12"},
    {500, 0x400006, never,          "Навир Dlms"},
    {501, 0x440006, never,          "Навир Dlms.02"},
    {995, 0x808,    never,          "Навир 380.2x + Навир 470.07"},
    {996, 0x808,    never,          "Маршрутизатор Навир 380.0x"},
    {997, 0x808,    never,          "Маршрутизатор Навир 380.2x"},
    {998, 0x808,    never,          "Удаленный Rs-485"},
};

constexpr std::array<std::int32_t, 20> taskTypeIds = {
    10, 11, 20, 33, 34, 35, 36, 37, 38, 39, 40, 12, 256, 257, 258, 259, 260, 261, 262, 274};
constexpr std::array<std::int32_t, 20> taskTypeAccessLevels = {
    0,  3,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  3,   3,   3,   3,   3,   3,   3,   3};
constexpr std::array<std::string_view, 20> taskTypeNames = {
    "Контроль лимита мощности",
    "Следующий стоп-кадр",
    "Сброс флагов статуса",
    "Чтение журнала ПКЭ",
    "Чтение журнала событий по Tg(Ф)",
    "Чтение журнала коррекций",
    "Чтение журнала напряжений",
    "Чтение суточного журнала",
    "Чтение месячного журнала",
    "Чтение журнала включений/отключений",
    "Чтение профиля нагрузки",
    "Контроль опций размыкателя",
    "Запись общих параметров",
    "Запись номера ДД",
    "Запись переносов",
    "Запись индикации",
    "Криптозащита LLS",
    "Криптозащита HLS",
    "Индивидуальное расписание",
    "Запись пароля HLS",
};
// clang-format on

std::logic_error notApplied(const char* operation, std::int32_t typeId) {
    return std::logic_error(std::string("the reference values do not ") + operation +
                            " device type " + std::to_string(typeId));
}

const DeviceType& deviceType(std::int32_t typeId) {
    for (const DeviceType& type : deviceTypeTable)
        if (type.typeId == typeId)
            return type;
    throw std::out_of_range("no device type " + std::to_string(typeId) +
                            " among the reference values");
}

} // namespace

upgrade::CheckPossibility checkPossibility(std::int32_t typeId) {
    const DeviceType& type = deviceType(typeId);
    if (type.checkName.empty())
        throw notApplied("check", typeId);
    return {type.typeId, type.possibility, std::string(type.checkName)};
}

upgrade::CreateType createType(std::int32_t typeId) {
    const DeviceType& type = deviceType(typeId);
    if (type.createName.empty())
        throw notApplied("create", typeId);
    return {type.typeId, type.possibility, std::string(type.createName)};
}

upgrade::TaskTypeSync taskTypeSync() {
    return {taskTypeIds, taskTypeAccessLevels, taskTypeNames};
}

} // namespace dbupdate::schema
