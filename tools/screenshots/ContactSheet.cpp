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

    juce::Font sheetFont (float height) { return juce::Font (ombrel::Fonts::book()).withHeight (height); }

    int cellHeight (const juce::Image& image) { return image.getHeight() + 2 * cellPadding + captionHeight; }
} // namespace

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
    auto image = bounds.isEmpty() ? juce::Image()
                                  : component.createComponentSnapshot (bounds, true, scale).convertedToFormat (juce::Image::ARGB);
    addImage (caption, image, background);
}

void ContactSheet::addImage (const juce::String& caption, const juce::Image& image, juce::Colour background)
{
    if (rows.empty())
        beginRow ({});

    rows.back().cells.push_back ({ caption, image.isValid() ? image : juce::Image (juce::Image::ARGB, 1, 1, true), background });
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
    int width = 480;
    int height = margin + titleHeight;

    for (const auto& row : rows)
    {
        int rowWidth = margin;
        int rowHeight = 0;

        for (const auto& cell : row.cells)
        {
            rowWidth += cellWidth (cell) + cellGap;
            rowHeight = std::max (rowHeight, cellHeight (cell.image));
        }

        width = std::max (width, rowWidth + margin);
        height += headingHeight + rowHeight + rowGap;
    }

    height += margin;

    juce::Image sheet (juce::Image::ARGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (sheetBackground);

    g.setColour (juce::Colours::white);
    g.setFont (sheetFont (20.0f));
    g.drawText (title, margin, margin, width - 2 * margin, titleHeight - 8, juce::Justification::centredLeft);

    int y = margin + titleHeight;

    for (const auto& row : rows)
    {
        g.setColour (juce::Colour (0xFFC9B4BC));
        g.setFont (sheetFont (14.0f));
        g.drawText (row.heading, margin, y, width - 2 * margin, headingHeight - 4, juce::Justification::bottomLeft);
        y += headingHeight;

        int x = margin;
        int rowHeight = 0;

        for (const auto& cell : row.cells)
        {
            const auto w = cellWidth (cell);
            const auto h = cellHeight (cell.image);

            g.setColour (cell.background);
            g.fillRect (x, y, w, h - captionHeight);
            const auto imageX = x + (w - cell.image.getWidth()) / 2;
            g.drawImageAt (cell.image, imageX, y + cellPadding);

            // A faint frame just outside the picture shows the component's own bounds.
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawRect (imageX - 1, y + cellPadding - 1, cell.image.getWidth() + 2, cell.image.getHeight() + 2);

            g.setColour (juce::Colour (0xFFE5E5E5));
            g.setFont (sheetFont (12.0f));
            g.drawText (cell.caption, x, y + h - captionHeight, w, captionHeight, juce::Justification::centred);

            x += w + cellGap;
            rowHeight = std::max (rowHeight, h);
        }

        y += rowHeight + rowGap;
    }

    return sheet;
}

std::vector<Sheet>& registeredSheets()
{
    static std::vector<Sheet> sheets;
    return sheets;
}

SheetRegistration::SheetRegistration (juce::String name, SheetBuilder build)
{
    registeredSheets().push_back ({ std::move (name), std::move (build) });
}
} // namespace screenshots
