/*
 * Gathers pictures into captioned cells under row headings, then lays them out and paints them
 * into one image. add snapshots a component at scale and passes it to addImage, which opens a row
 * without a heading if none was begun. render places every heading and cell first, wrapping a row
 * onto further lines near maximumWidth, then sizes the image to fit and draws the title, headings
 * and cells. Sheets register themselves through static SheetRegistration objects into one shared
 * list.
 */
#include "ContactSheet.h"

#include "gui/Palette.h"

#include <algorithm>
#include <cmath>

namespace screenshots
{
namespace
{
    constexpr int margin = 16;
    constexpr int titleHeight = 34;
    constexpr int headingHeight = 24;
    constexpr int captionHeight = 18;
    constexpr int cellPadding = 8;
    constexpr int cellGap = 12;
    constexpr int rowGap = 14;
    // The sheet starts this wide and grows only when a placed cell reaches further; wrapping
    // begins at maximumWidth.
    constexpr int minimumWidth = 480;
    constexpr int maximumWidth = 1150;

    juce::Font sheetFont (float height) { return juce::Font (ombrel::Fonts::book()).withHeight (height); }

    // Picture height plus padding above and below plus the caption strip: a 40 px picture gives 40
    // + 16 + 18 = 74.
    int cellHeight (const juce::Image& image) { return image.getHeight() + 2 * cellPadding + captionHeight; }
} // namespace

// Wide enough for the wider of picture and 12 pt caption, plus padding on both sides: picture 120,
// caption 90.3 rounds up to 91, giving 120 + 16 = 136.
int ContactSheet::cellWidth (const Cell& cell)
{
    const auto captionWidth = (int) std::ceil (sheetFont (12.0f).getStringWidthFloat (cell.caption));
    return std::max (cell.image.getWidth(), captionWidth) + 2 * cellPadding;
}

const juce::Colour ContactSheet::sheetBackground { 0xFF17121C };
const juce::Colour ContactSheet::defaultCellBackground { 0xFF2A2130 };

ContactSheet::ContactSheet (juce::String sheetTitle)
    : title (std::move (sheetTitle))
{
}

void ContactSheet::beginRow (const juce::String& heading)
{
    rows.push_back ({ heading, {} });
}

void ContactSheet::add (const juce::String& caption, juce::Component& component, juce::Colour background)
{
    const auto bounds = component.getLocalBounds();
    // Empty bounds give an invalid image, which addImage replaces with a 1 x 1 transparent one, so
    // the cell still shows its caption.
    auto image = bounds.isEmpty() ? juce::Image()
                                  : component.createComponentSnapshot (bounds, true, scale).convertedToFormat (juce::Image::ARGB);
    addImage (caption, image, background);
}

void ContactSheet::addImage (const juce::String& caption, const juce::Image& image, juce::Colour background)
{
    // Cells added before any beginRow go into a row with an empty heading.
    if (rows.empty())
        beginRow ({});

    rows.back().cells.push_back ({ caption, image.isValid() ? image : juce::Image (juce::Image::ARGB, 1, 1, true), background });
}

void ContactSheet::addSeparatePicture (const juce::String& name, const juce::Image& image)
{
    separatePictures.push_back ({ name, image });
}

int ContactSheet::numCells() const noexcept
{
    int n = 0;
    for (const auto& row : rows)
        n += (int) row.cells.size();
    return n;
}

juce::Image ContactSheet::render() const
{
    // Lay every heading and cell out first, wrapping a row's cells onto further lines so that the
    // sheet stays narrow enough to be looked at without shrinking.
    struct Placed
    {
        const Cell* cell;
        juce::Rectangle<int> bounds;
    };

    // Holds pointers into rows' cells; rows is not changed while render runs.
    std::vector<Placed> placed;
    std::vector<std::pair<const juce::String*, int>> headings;
    int width = minimumWidth;
    int y = margin + titleHeight;

    for (const auto& row : rows)
    {
        // The heading's top is recorded now and drawn once the image is sized.
        headings.emplace_back (&row.heading, y);
        y += headingHeight;

        int x = margin;
        int lineHeight = 0;

        for (const auto& cell : row.cells)
        {
            const auto w = cellWidth (cell);
            const auto h = cellHeight (cell.image);

            // Wraps only when the line already holds a cell, so one cell wider than the limit gets
            // a line to itself and widens the sheet; at x 700 a 500 px cell reaches 1200, past
            // 1134, and moves down.
            if (x > margin && x + w > maximumWidth - margin)
            {
                x = margin;
                y += lineHeight + cellGap;
                lineHeight = 0;
            }

            placed.push_back ({ &cell, { x, y, w, h } });
            // Width is the rightmost cell edge plus the margin, and never less than minimumWidth.
            width = std::max (width, x + w + margin);
            x += w + cellGap;
            lineHeight = std::max (lineHeight, h);
        }

        // Moves below the tallest cell of the last line, plus the gap before the next heading.
        y += lineHeight + rowGap;
    }

    // y + margin closes the bottom edge.
    juce::Image sheet (juce::Image::ARGB, width, y + margin, true);
    juce::Graphics g (sheet);
    g.fillAll (sheetBackground);

    g.setColour (juce::Colours::white);
    g.setFont (sheetFont (20.0f));
    // The title box is 8 px shorter than titleHeight, leaving space above the first heading.
    g.drawText (title, margin, margin, width - 2 * margin, titleHeight - 8, juce::Justification::centredLeft);

    g.setColour (juce::Colour (0xFFC9B4BC));
    g.setFont (sheetFont (14.0f));
    for (const auto& [heading, top] : headings)
        g.drawText (*heading, margin, top, width - 2 * margin, headingHeight - 4, juce::Justification::bottomLeft);

    for (const auto& [cell, bounds] : placed)
    {
        auto area = bounds;
        // The bottom 18 px take the caption; the picture and its background use the rest.
        const auto captionArea = area.removeFromBottom (captionHeight);

        g.setColour (cell->background);
        g.fillRect (area);

        // Centres the picture in a cell widened by its caption; odd differences round down.
        const auto imageX = area.getX() + (area.getWidth() - cell->image.getWidth()) / 2;
        g.drawImageAt (cell->image, imageX, area.getY() + cellPadding);

        // A faint frame just outside the picture shows the component's own bounds.
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawRect (imageX - 1, area.getY() + cellPadding - 1, cell->image.getWidth() + 2, cell->image.getHeight() + 2);

        g.setColour (juce::Colour (0xFFE5E5E5));
        g.setFont (sheetFont (12.0f));
        g.drawText (cell->caption, captionArea, juce::Justification::centred);
    }

    return sheet;
}

std::vector<Sheet>& registeredSheets()
{
    // A function-local static, so registrations made by static objects in other files at startup
    // find the list built, whatever the order in which those files initialise.
    static std::vector<Sheet> sheets;
    return sheets;
}

SheetRegistration::SheetRegistration (juce::String name, SheetBuilder build)
{
    registeredSheets().push_back ({ std::move (name), std::move (build) });
}
} // namespace screenshots
