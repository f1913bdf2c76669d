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
// picture wins.
struct TexturePage
{
    QImage image;     // null when not found
    int row = -1;     // the entry it came from
    std::string name; // the name that found it
};
TexturePage findTexturePage(const LoadedArchive& archive, const std::string& name);

// What an entry looks like, drawn as the viewer draws it.
struct EntryPicture
{
    QImage image;      // null on failure
    std::string error; // why there is no picture
    std::string note;  // something the picture lacks, e.g. a texture page not in the archive
};

// Draws row `row` of `archive`: a model (with its texture page from the same archive), or a map
// (with its tileset's tile page from the same archive). Every kind
// of entry the renderer can draw has its branch here, so the window and the CLI draw alike.
EntryPicture renderEntryPicture(const LoadedArchive& archive, int row, const ModelRenderOptions& view);

// The picture of an already read model, its texture looked up in `archive`.
EntryPicture renderModelPicture(const LoadedArchive& archive, const PieModel& model,
                                const ModelRenderOptions& view);

// The picture of an already read map, as the viewer's "Map" form draws it: kMapPictureSide pixels
// across its longer side for the default view's size, otherwise as near the longer side of
// `view.size` as whole pixels a tile allow (1 to 16); its tiles from the first tileset page in
// `archive`.
EntryPicture renderMapPicture(const LoadedArchive& archive, const GameMap& map,
                              const ModelRenderOptions& view);

// The note shown when a model's texture page is not in the archive.
std::string missingTextureNote(const std::string& name);

} // namespace tallowmere
