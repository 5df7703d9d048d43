#pragma once
// Small files rewritten in place, for the pictures a command writes by the
// hundred: opened without truncation (created when missing), written, then
// cut to the new content's length. Truncating on open makes ext4 write the
// file out when it is closed (its guard for content replaced without a
// rename), which cost more than all the rest of writing a picture.

#include <string>
#include <string_view>

namespace Vurex::Utility {

// Makes `text` the whole content of the file `fileName`. False when it cannot
// be written, and for anything there but a regular file (a FIFO is never
// waited on, a directory or a device is left as it is).
bool rewriteFile(const std::string& fileName, std::string_view text);

} // namespace Vurex::Utility
