#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// One labelled field of a docking-box configuration image. The key is the field's byte offset:
// in the image for header rows, inside its record for sensor, channel and gas rows.
using DoxaFieldValue = std::variant<std::uint8_t, std::uint16_t, std::int32_t, std::string>;

struct DoxaConfigField {
  std::string label;
  DoxaFieldValue value;
  std::uint32_t key = 0;
};

using DoxaFieldList = std::vector<DoxaConfigField>;

// The first row of the range whose key equals key, or null.
inline DoxaConfigField* FindDoxaField(DoxaConfigField* first, DoxaConfigField* last,
                                      std::uint32_t key) {
  for (; first != last; ++first) {
    if (first->key == key) return first;
  }
  return nullptr;
}

inline DoxaConfigField* FindDoxaField(DoxaFieldList& list, std::uint32_t key) {
  return FindDoxaField(list.data(), list.data() + list.size(), key);
}

inline const DoxaConfigField* FindDoxaField(const DoxaFieldList& list, std::uint32_t key) {
  return FindDoxaField(const_cast<DoxaFieldList&>(list), key);
}

// The row's value as T: integers convert to integers, a text only to a text; a missing row or
// a value of the other kind gives T{}.
template <class T>
T DoxaFieldAs(const DoxaConfigField* field) {
  if (field == nullptr) return T{};
  return std::visit(
      [](const auto& v) -> T {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string> == std::is_same_v<T, std::string>) {
          if constexpr (std::is_same_v<T, std::string>) {
            return v;
          } else {
            return static_cast<T>(v);
          }
        } else {
          return T{};
        }
      },
      field->value);
}

// Stores value into the row. Follows the configuration setters' convention: false when the
// value was stored, true when there is no row to take it.
template <class T>
bool StoreDoxaField(DoxaConfigField* field, T value) {
  if (field == nullptr) return true;
  field->value = DoxaFieldValue(std::move(value));
  return false;
}
