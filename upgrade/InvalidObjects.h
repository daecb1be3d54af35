// The schema's objects the server reports as invalid, told once a run has ended.
#pragma once

#include "Connection.h"
#include "StepSink.h"

namespace dbupdate::upgrade {

// A server can accept a change that leaves an object it cannot use (a trigger created with
// compilation errors); one notice names every such object, none when there is none.
void noticeInvalidObjects(Connection& connection, StepSink& sink);

} // namespace dbupdate::upgrade
