// The console's step list.
#include "ConsoleStepList.h"

namespace dbupdate::cli {

void ConsoleStepList::setOutcome(std::string_view outcome) {
    out_ << caption_ << '\t' << outcome << std::endl;
}

} // namespace dbupdate::cli
