#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** `make screenshots` draws each registered sheet into out/screenshots/<name>.png, for a person to
    judge. To add a sheet, add a .cpp file to this folder with a static registration:

        static screenshots::SheetRegistration meters { "meters", [] (screenshots::ContactSheet& sheet)
        {
            sheet.beginRow ("peak meter");
            OmbrelPeakMeter meter (...);
            meter.setSize (12, 120);
            sheet.add ("silent", meter);
            ...
        } };

    Components that need a window (focus, hover through real events) can use the editor tests'
    helpers in tests/support/GuiTestSupport.h; the program runs under xvfb-run. */
namespace screenshots
{
/** One picture of several components, each drawn enlarged in a captioned cell, row by row. */
class ContactSheet
{
public:
    /** Cells are drawn at this scale, so single pixels can be judged. */
    static constexpr float scale = 2.0f;

    /** Behind the cells; a dark plum like the editor's own background. */
    static const juce::Colour sheetBackground;
    static const juce::Colour defaultCellBackground;

    explicit ContactSheet (juce::String title);

    /** Starts a new row with a heading; cells added after it go into this row. */
    void beginRow (const juce::String& heading);

    /** Adds a picture of what the component paints now (with its children), on the background. */
    void add (const juce::String& caption, juce::Component& component, juce::Colour background = defaultCellBackground);

    /** Adds a ready picture at its own scale (drawn as is, not enlarged). */
    void addImage (const juce::String& caption, const juce::Image& image, juce::Colour background = defaultCellBackground);

    /** A picture written beside the sheet as a file of its own, <name>.png, exactly as given
        (no frame, no caption): for pictures that are judged, or shown, one at a time. */
    void addSeparatePicture (const juce::String& name, const juce::Image& image);

    struct SeparatePicture
    {
        juce::String name;
        juce::Image image;
    };

    const std::vector<SeparatePicture>& getSeparatePictures() const noexcept { return separatePictures; }

    int numCells() const noexcept;
    juce::Image render() const;

private:
    struct Cell
    {
        juce::String caption;
        juce::Image image;
        juce::Colour background;
    };

    struct Row
    {
        juce::String heading;
        std::vector<Cell> cells;
    };

    static int cellWidth (const Cell&);

    juce::String title;
    std::vector<Row> rows;
    std::vector<SeparatePicture> separatePictures;
};

using SheetBuilder = std::function<void (ContactSheet&)>;

struct Sheet
{
    juce::String name;
    SheetBuilder build;
};

/** Every sheet registered so far, in registration order. */
std::vector<Sheet>& registeredSheets();

/** Registers a sheet when the program starts; keep one as a static object in the sheet's file. */
struct SheetRegistration
{
    SheetRegistration (juce::String name, SheetBuilder build);
};
} // namespace screenshots
