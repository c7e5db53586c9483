#pragma once

#include <cstdint>
#include <map>

class Product;

// The two actions bound to a command uid. Both are pointers to virtual members of Product, so
// a handler registered by the base class still runs a model class's own version.
struct CommandHandlers {
  // Runs the command's transaction with the data the object holds; the transaction's result.
  using SendAction = std::uint8_t (Product::*)(int index);
  // Reads a reply (code first) into the object; 0 accepts it, anything else rejects it.
  using ResponseAction = std::uint8_t (Product::*)(const std::uint8_t* payload,
                                                   std::uint16_t length);

  SendAction send = nullptr;
  ResponseAction response = nullptr;
};

using CommandHandlerMap = std::map<std::uint32_t, CommandHandlers>;
