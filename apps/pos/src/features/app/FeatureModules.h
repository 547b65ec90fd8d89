#pragma once

#include "features/module/FeatureModule.h"

#include <memory>
#include <vector>

// The terminal's feature modules, in the order they are installed.
std::vector<std::unique_ptr<FeatureModule>> featureModules();
