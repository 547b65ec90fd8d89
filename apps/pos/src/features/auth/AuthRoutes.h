#pragma once

// Puts the device set-up and staff sign-in screens on their routes
// ("/setup/brand", "/setup/email", "/login"), wired to the program's sign-in
// service, card readers, update check and connectivity.
void registerAuthScreens();
