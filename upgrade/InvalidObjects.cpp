// The schema's objects the server reports as invalid, told once a run has ended.
#include "InvalidObjects.h"

namespace dbupdate::upgrade {

void noticeInvalidObjects(Connection& connection, StepSink& sink) {
    auto cursor = connection.open("SELECT object_type, object_name FROM user_objects WHERE "
                                  "status = 'INVALID' ORDER BY object_type, object_name");
    std::string objects;
    Row row;
    while (cursor->fetch(row))
        for (std::size_t i = 0; i < row.size(); ++i)
            objects += (i == 0 ? objects.empty() ? "" : ", " : " ") + row[i].value_or("");
    if (!objects.empty())
        sink.notice("Сервер считает недействительными объекты схемы: " + objects);
}

} // namespace dbupdate::upgrade
