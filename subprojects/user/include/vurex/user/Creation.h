#pragma once
// Creation, duplication, removal and purge of stored objects.
//
// A new case is described by a CaseDescriptor (vurex/user/CaseDescriptor.h).
//
// Every operation opens its own connection to the "persistency" data source,
// catches whatever is thrown inside it, prints the message on standard error
// and reports failure as the status -93.

#include <map>
#include <string>

#include "vurex/persistency/Defaults.h"
#include "vurex/user/CaseDescriptor.h"
#include "vurex/user/Handle.h"

// Creates the model with the options, sets it up, applies the quantity
// settings (so setup does not overwrite them), stores it under a fresh id
// range and, when `pictures` is set, writes its small SVG pictures into the
// current directory. Refused before anything is stored: a type listed as not
// instantiable, an option that no node of the case reads, a quantity path
// that names nothing or an absolute state outside its physical range (see
// QuantitySettings.h). Status 0 or -93; on failure the handle is
// Handle::invalid().
Vurex::User::Handle createCase_(const std::string& type, const Defaults& defaults,
                                const std::map<std::string, double>& quantities, int& status,
                                bool pictures);

namespace Vurex::User {

// A new case from the command line's texts and a JSON descriptor (may be
// empty). A descriptor that does not parse, a tag longer than 50 or a string
// option longer than 255 UTF-16 code units (the store's column sizes) store
// nothing: status -93.
Handle createCase(const std::string& type, const std::string& tag, const std::string& description,
                  const std::string& descriptor, int& status);

// Stores a copy of the object under a new id range with a new tag and
// description; the source rows stay as they are. A tag longer than 50
// UTF-16 code units is refused (-93).
Handle duplicate(Handle handle, const std::string& tag, const std::string& description,
                 int& status);

// Deletes the object with its id range from every table; an id without a row
// deletes nothing and is no error. Returns 0 or -93.
int remove(Handle handle);

// Empties every table of the store. Returns 0 or -93.
int purge();

} // namespace Vurex::User
