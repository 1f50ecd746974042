#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace artwork
{
/** The editor's icons as parsed from their SVG files. */
struct IconSet
{
    std::unique_ptr<juce::Drawable> flip, flipOn, listen, listenOn, sync;

    /** Reads flip.svg, flip_on.svg, listen.svg, listen_on.svg and sync.svg from `folder`;
        an icon that is missing or does not parse stays null. */
    static IconSet load (const juce::File& folder);
};

/** What the buttons show: their four images (the sync switch has no hover images). */
enum class IconState
{
    off,
    offHovered,
    on,
    onHovered
};

/** The background as the editor paints it at `scale` (1 to 3, as the editor window scales),
    with the flip, listen and sync icons where their buttons are, recoloured for `state`. */
juce::Image renderPreview (const juce::Image& background, const IconSet& icons, int scale, IconState state);

/** The same at the given scale with the component rectangles of the layout outlined. */
juce::Image renderLayoutOverlay (const juce::Image& background, const IconSet& icons, int scale);

/** The same at the given scale with rough stand-ins of the gate tab's controls over it, to judge
    contrast and alignment (see StandInControls.h). */
juce::Image renderWithStandIns (const juce::Image& background, const IconSet& icons, int scale);

/** Enlarged crops of the icon buttons in all their states, side by side. */
juce::Image renderIconSheet (const juce::Image& background, const IconSet& icons);
} // namespace artwork
