#pragma once

#include <functional>

namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

class AuthService;
class CatalogRepository;
class ComboCategoryRepository;
class ComboRepository;
class PicturePicker;

// What the catalog editors write through, pick pictures with and load them
// with. The catalog module makes it from the program's services; tests from
// their own.
struct CatalogEditorServices
{
    // Products and categories, written on the server first.
    CatalogRepository &catalog;
    // Made at first use: the combo store comes with the sync queue it
    // mirrors its writes through.
    std::function<ComboRepository &()> combos;
    std::function<ComboCategoryRepository &()> comboCategories;
    PicturePicker &pictures;
    // The program's one picture loader, which the selling screen shares.
    velmora::uikit::NetworkImageLoader &pictureLoader;
    // The signed-in restaurant, whose id the combo writes carry.
    AuthService &auth;
};

} // namespace velmora::pos
