#pragma once

#include "render/ModelRenderer.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace tallowmere {

struct GameMap;
struct LoadedArchive;

// The largest entry read whole to be drawn or converted.
inline constexpr std::uint64_t kPictureDataLimit = 16 * 1024 * 1024;

// A model's texture page, found in the same archive by the game's hash of its name: the name as
// written, then with ".pcx" and ".png" swapped. The first entry of that name that decodes as a
// picture wins. When there is none, `note` says whether no entry has the name or the entries that
// have it can't be decoded (or read) as a picture.
struct TexturePage
{
    QImage image;     // null when not found
    int row = -1;     // the entry it came from, or the first entry of the name that could not be used
    std::string name; // the name that found it
    std::string note; // why there is no picture; empty when there is one
};
TexturePage findTexturePage(const LoadedArchive& archive, const std::string& name);

// What a model is drawn with from its archive: its texture page and, for a model whose TYPE
// says it has one, its team colour mask (teamColourMaskName of the page's name). `note` says what
// is missing, as findTexturePage does for the page.
struct ModelTextures
{
    TexturePage page;
    QImage teamMask; // null when the model has none or the archive lacks it
    std::string note;
};
ModelTextures findModelTextures(const LoadedArchive& archive, const PieModel& model);

// What an entry looks like, drawn as the viewer draws it.
struct EntryPicture
{
    QImage image;      // null on failure
    std::string error; // why there is no picture
    std::string note;  // something the picture lacks, e.g. a texture page not in the archive
};

// Draws row `row` of `archive`: a model (with its texture page and team colour mask from the same
// archive, in the colour of player `view.teamFrame`), or a map
// (with its tileset's tile page from the same archive). Every kind
// of entry the renderer can draw has its branch here, so the window and the CLI draw alike.
EntryPicture renderEntryPicture(const LoadedArchive& archive, int row, const ModelRenderOptions& view);

// The picture of an already read model, its texture looked up in `archive`.
EntryPicture renderModelPicture(const LoadedArchive& archive, const PieModel& model,
                                const ModelRenderOptions& view);

// The picture of an already read map, as the viewer's "Map" form draws it: kMapPictureSide pixels
// across its longer side for the default view's size, otherwise as near the longer side of
// `view.size` as whole pixels a tile allow (1 to 16); its tiles from the page of the tileset
// chosen for the map at `row` (mapRowTileset()), or without a row from the first tileset page in
// `archive`.
EntryPicture renderMapPicture(const LoadedArchive& archive, const GameMap& map,
                              const ModelRenderOptions& view, int row = -1);

// The note shown when a model's texture page is not in the archive, and when it is but no entry of
// its name can be decoded as a picture.
std::string missingTextureNote(const std::string& name);
std::string undecodableTextureNote(const std::string& name);

} // namespace tallowmere
