#pragma once

#include <functional>

namespace velmora::pos {

class AuthService;
class SyncService;

// What the table picker works with besides the selling-screen data; it
// outlives the picker.
struct TablePickerServices
{
    // Who is signed in: catalog editors may add tables, and a new table
    // carries the signed-in restaurant's id.
    AuthService &auth;
    // Pulls fresh statuses while the picker is open and creates the tables
    // added in it; asked for when the picker opens.
    std::function<SyncService &()> sync;
};

} // namespace velmora::pos
