// One visitor made of several lambdas, for std::visit over a variant.
#pragma once

namespace dbupdate {

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace dbupdate
