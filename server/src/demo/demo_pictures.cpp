/*
 * Draws the demonstration's question diagrams and banners into PngImage rasters and returns each
 * as PNG bytes, and lays out the two-page study notes with PdfDocument, returning the rendered
 * PDF. No state is shared between the functions, so they can be called in any order and give the
 * same bytes each time. Within one picture, later shapes paint over earlier ones.
 */
#include "demo/demo_pictures.h"

#include "demo/pdf_document.h"
#include "demo/png_image.h"

namespace qmc::server {
namespace {

constexpr PngImage::Rgb kInk {33, 37, 41};
constexpr PngImage::Rgb kPaper {250, 250, 247};
constexpr PngImage::Rgb kIndigo {63, 81, 181};
constexpr PngImage::Rgb kAmber {255, 193, 7};
constexpr PngImage::Rgb kTeal {0, 150, 136};
constexpr PngImage::Rgb kWhite {255, 255, 255};

} // namespace

std::string DemoPictures::triangleDiagram()
{
    PngImage image(320, 240, kPaper);
    // The right angle is at A: B lies 200 pixels to its right and C 160 pixels above it, so the
    // side from C to B is the hypotenuse.
    const int ax = 60, ay = 200, bx = 260, by = 200, cx = 60, cy = 40;
    image.drawLine(ax, ay, bx, by, 4, kInk);
    image.drawLine(ax, ay, cx, cy, 4, kInk);
    image.drawLine(cx, cy, bx, by, 5, kIndigo); // the hypotenuse stands out
    // These two 20-pixel strokes close a small square in the corner at A, from (80,200) up to
    // (80,180) and across to (60,180).
    image.drawLine(ax + 20, ay, ax + 20, ay - 20, 2, kInk); // right-angle mark
    image.drawLine(ax, ay - 20, ax + 20, ay - 20, 2, kInk);
    // Drawn after the sides so each 6-pixel dot covers the line ends meeting at its vertex.
    for (const auto [x, y] : {std::pair {ax, ay}, std::pair {bx, by}, std::pair {cx, cy}})
        image.fillCircle(x, y, 6, kAmber);
    return image.encode();
}

std::string DemoPictures::moleculeDiagram()
{
    PngImage image(320, 240, kPaper);
    const int ox = 160, oy = 110;
    // Bonds go first, so the circles drawn next cover their ends and only the part between atoms
    // stays visible.
    image.drawLine(ox, oy, 90, 170, 6, kInk);
    image.drawLine(ox, oy, 230, 170, 6, kInk);
    image.fillCircle(ox, oy, 34, {229, 57, 53});
    image.fillCircle(90, 170, 22, kWhite);
    image.fillCircle(230, 170, 22, kWhite);
    for (const int x : {90, 230}) {
        image.drawLine(x - 22, 170, x + 22, 170, 2, kInk); // outline hints on white atoms
        image.drawLine(x, 148, x, 192, 2, kInk);
    }
    return image.encode();
}

std::string DemoPictures::banner(int variant)
{
    PngImage image(640, 240);
    // Even variants get an indigo gradient with white dots, odd ones teal with amber; a negative
    // odd variant gives -1 here and is also treated as odd below.
    if (variant % 2 == 0)
        image.verticalGradient(kIndigo, {121, 134, 203});
    else
        image.verticalGradient(kTeal, {128, 203, 196});
    // Six dots zigzag between x 520 and 560, stepping 35 pixels down from y 40 to 215 while the
    // radius grows from 14 to 24.
    for (int i = 0; i < 6; ++i)
        image.fillCircle(520 + (i % 2) * 40, 40 + i * 35, 14 + i * 2, variant % 2 ? kAmber : kWhite);
    image.fillRect(48, 70, 300, 18, kWhite);
    image.fillRect(48, 104, 220, 12, {230, 230, 240});
    image.fillRect(48, 130, 260, 12, {230, 230, 240});
    image.fillRect(48, 172, 120, 34, kAmber);
    return image.encode();
}

std::string DemoPictures::studyNotes()
{
    PdfDocument pdf;
    // Line fields follow the braces in the order text, size, bold, gap; a line such as {"...", 11}
    // keeps the defaults of regular weight and a 6-point gap.
    pdf.addPage({
        {"Quillmoor Classes", 10, false, 0},
        {"Kinematics: Notes for Class XI", 22, true, 14},
        {"1. Describing motion", 15, true, 24},
        {"Position, displacement and distance describe where a body is and how far it moved.", 11},
        {"Displacement is a vector: it has a size and a direction. Distance is a scalar.", 11},
        {"2. Velocity and acceleration", 15, true, 20},
        {"Average velocity = displacement / time taken.", 11},
        {"Acceleration = change in velocity / time taken; its SI unit is m/s^2.", 11},
        {"3. Equations of uniformly accelerated motion", 15, true, 20},
        {"v = u + a t", 12, true},
        {"s = u t + (1/2) a t^2", 12, true},
        {"v^2 = u^2 + 2 a s", 12, true},
        {"Here u is the initial velocity, v the final velocity, a the acceleration,", 11, false, 10},
        {"t the time and s the displacement.", 11},
    });
    // The second page's first heading has no gap, so it sits directly below the top margin.
    pdf.addPage({
        {"4. Graphs of motion", 15, true, 0},
        {"The slope of a position-time graph is the velocity.", 11},
        {"The slope of a velocity-time graph is the acceleration.", 11},
        {"The area under a velocity-time graph is the displacement.", 11},
        {"5. Worked example", 15, true, 20},
        {"A car starts from rest and accelerates at 2 m/s^2 for 5 s.", 11},
        {"v = 0 + 2 x 5 = 10 m/s;  s = 0 + (1/2) x 2 x 25 = 25 m.", 11},
        {"6. Practice", 15, true, 20},
        {"a) A ball is thrown up at 20 m/s. How high does it rise? (g = 10 m/s^2)", 11},
        {"b) How long does it take to return to the thrower's hand?", 11},
    });
    return pdf.render();
}

} // namespace qmc::server
