// Error messages shown only when nothing of the password can be read from them.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::provider {

// `message` as it is when neither `password` nor its braced ODBC form occurs in it; otherwise
// a fixed text that keeps only the message's "ORA-nnnnn" code, since masking the occurrences
// would let the password be read off from where the mask falls.
std::string messageHidingPassword(const std::string& message, std::string_view password);

} // namespace dbupdate::provider
