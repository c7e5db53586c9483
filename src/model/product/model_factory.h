#pragma once

#include <memory>

#include "model/product/device_record.h"
#include "model/product/user_table.h"

class Product;

// What a search worker hands to the model it builds: where found devices go and how the user
// table is reached.
struct SearchServices {
  SearchSink* sink = nullptr;
  UserTableFactory userTables;
};

// Builds the model object of a family from the identified probe and runs its search. True
// when the model reported the device to services.sink, which then owns the object.
using ModelSearchFunction = bool (*)(const Product& probe, bool bootloader,
                                     const SearchServices& services);

// Families and their model searches, filled once at start-up before any search runs.
void RegisterModelSearch(int family, ModelSearchFunction search);
// The family's search, or null for a family no model class handles.
ModelSearchFunction FindModelSearch(int family);
// Registers every model class of the core.
void RegisterCoreModels();
