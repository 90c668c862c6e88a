#pragma once
// How a record describes itself, once, beside its struct:
//
//   const RecordLayout& record_layout(std::type_identity<Request>) {
//     static const RecordLayout layout = describe_record<Request>("Request", Strictness::strict,
//         required<&Request::lengths>("lengths"),
//         required<&Request::count, Usize>("count"),
//         defaulted<&Request::units>("units"),        // default: the member's initialiser
//         optional<&Request::limit, Nullable<Usize>>("limit"));
//     return layout;
//   }
//
// Keys are given in declaration order; a field's kind follows from its member's type unless
// named after the member.

#include <type_traits>
#include <vector>

#include "records/value_kinds.hpp"

namespace brennholt::models {

namespace detail {
template <class R, class T>
R record_of_member(T R::*);
template <class R, class T>
T type_of_member(T R::*);

template <auto Member>
void* locate_member(void* record) {
  using R = decltype(record_of_member(Member));
  return &(static_cast<R*>(record)->*Member);
}
}  // namespace detail

template <auto Member>
using MemberRecord = decltype(detail::record_of_member(Member));
template <auto Member>
using MemberType = decltype(detail::type_of_member(Member));

// One key of record R.
template <class R>
struct FieldDecl {
  FieldInfo info;
};

template <auto Member, class Kind>
FieldDecl<MemberRecord<Member>> field_decl(std::string_view key, Presence presence, bool omit_when_unset) {
  static_assert(std::is_same_v<typename Kind::value_type, MemberType<Member>>,
                "the kind must read the member's type");
  return {FieldInfo{key, presence, omit_when_unset, &kind_ops<Kind>, &detail::locate_member<Member>}};
}

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

// Must be present.
template <auto Member, class Kind = DefaultKind<MemberType<Member>>>
FieldDecl<MemberRecord<Member>> required(std::string_view key) {
  return field_decl<Member, Kind>(key, Presence::required, false);
}

// May be absent or null: unset. Written as null when unset.
template <auto Member, class Kind = DefaultKind<MemberType<Member>>>
FieldDecl<MemberRecord<Member>> optional(std::string_view key) {
  static_assert(kIsOptional<MemberType<Member>>, "an optional key holds a std::optional");
  return field_decl<Member, Kind>(key, Presence::optional, false);
}

// May be absent (or left off the end of the array form): keeps the member's initial value.
template <auto Member, class Kind = DefaultKind<MemberType<Member>>>
FieldDecl<MemberRecord<Member>> defaulted(std::string_view key) {
  return field_decl<Member, Kind>(key, Presence::defaulted, false);
}

// A written key left out when its value is unset.
template <auto Member, class Kind = DefaultKind<MemberType<Member>>>
FieldDecl<MemberRecord<Member>> omitted_when_unset(std::string_view key) {
  static_assert(kIsOptional<MemberType<Member>>, "only an optional value can be unset");
  return field_decl<Member, Kind>(key, Presence::optional, true);
}

template <class R, class... Fields>
RecordLayout describe_record(std::string_view name, Strictness strictness, Fields... fields) {
  static_assert((std::is_same_v<Fields, FieldDecl<R>> && ...), "every field must belong to the record");
  static_assert(sizeof...(Fields) <= 64, "records track their keys in 64 bits");
  return make_record_layout(name, strictness, std::vector<FieldInfo>{fields.info...});
}

// A record that keeps every undeclared key, unread, in the JSON object `Collected`.
template <class R, auto Collected, class... Fields>
RecordLayout describe_collecting_record(std::string_view name, Fields... fields) {
  static_assert(std::is_same_v<MemberRecord<Collected>, R> && std::is_same_v<MemberType<Collected>, nlohmann::json>);
  static_assert((std::is_same_v<Fields, FieldDecl<R>> && ...), "every field must belong to the record");
  return make_record_layout(name, Strictness::collecting, std::vector<FieldInfo>{fields.info...},
                            &detail::locate_member<Collected>);
}

}  // namespace brennholt::models
