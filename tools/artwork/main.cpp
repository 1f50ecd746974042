// Draws the editor's background into resources/images and writes previews of it, with the icons
// in their places, at the editor's scales.

#include "artwork/ArtworkPreview.h"
#include "artwork/BackgroundArtwork.h"

#include <iostream>

namespace
{
// The file is deleted first so that the stream writes a fresh file rather than adding to an old
// one. On success the path goes to standard output; on failure a message goes to standard error.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "sorvanta-artwork: cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << "\n";
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: sorvanta-artwork IMAGES_FOLDER PREVIEW_FOLDER\n"
                     "Writes IMAGES_FOLDER/background.png, then previews of it with the SVG icons of\n"
                     "IMAGES_FOLDER at 1x, 2x and 3x, the layout outlined, and the icons' states.\n";
        // A usage error returns 2, keeping it apart from the exit code 1 used for failures to
        // create or write.
        return 2;
    }

    // Sets up JUCE's GUI support for the rest of main, before any image or font is used.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Relative arguments are resolved against the current working directory.
    const auto images = cwd.getChildFile (juce::String (argv[1]));
    const auto previews = cwd.getChildFile (juce::String (argv[2]));

    if (! images.createDirectory() || ! previews.createDirectory())
    {
        std::cerr << "sorvanta-artwork: cannot create the output folders\n";
        return 1;
    }

    const auto background = artwork::renderBackground();
    const auto icons = artwork::IconSet::load (images);

    // All five icons are checked before anything is written, so a missing icon leaves any existing
    // background.png untouched.
    if (icons.flip == nullptr || icons.flipOn == nullptr || icons.listen == nullptr || icons.listenOn == nullptr
        || icons.sync == nullptr)
    {
        std::cerr << "sorvanta-artwork: an icon in " << images.getFullPathName() << " is missing or not SVG\n";
        return 1;
    }

    // Each later write is chained with &&, so after the first failure the remaining files are
    // skipped.
    bool ok = writePng (background, images.getChildFile ("background.png"));

    for (int scale = 1; scale <= 3; ++scale)
        ok = ok && writePng (artwork::renderPreview (background, icons, scale, artwork::IconState::off),
                             previews.getChildFile ("background-" + juce::String (scale) + "x.png"));

    for (int scale = 1; scale <= 2; ++scale)
        ok = ok && writePng (artwork::renderWithStandIns (background, icons, scale),
                             previews.getChildFile ("stand-ins-" + juce::String (scale) + "x.png"));

    ok = ok && writePng (artwork::renderLayoutOverlay (background, icons, 2), previews.getChildFile ("layout-2x.png"));
    ok = ok && writePng (artwork::renderIconSheet (background, icons), previews.getChildFile ("icon-states.png"));
    // Returns 0 only when every file was written.
    return ok ? 0 : 1;
}
