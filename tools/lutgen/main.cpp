// Writes the colour lookup tables the viewer offers in its Color LUT menu,
// "luttable.xml": the standard colour palettes of DICOM PS3.6 Annex B (Hot
// Iron, PET, Hot Metal Blue, PET 20 Step) and a plain rainbow, 256 entries
// each. The palettes are written here as the standard's segmented form: a
// first entry, then linear segments (n entries that run from the previous
// entry to the segment's end value, rounded to the nearest integer).
//
//   zelutgen <output file>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Segment {
    int length;
    int end;
};

struct Channel {
    int first;
    std::vector<Segment> segments;
};

struct Palette {
    const char* name;
    Channel red;
    Channel green;
    Channel blue;
};

const Palette segmentedPalettes[] = {
    {"Hot Iron",
     {0, {{127, 254}, {2, 255}, {126, 255}}},
     {0, {{128, 0}, {126, 252}, {1, 255}}},
     {0, {{191, 0}, {63, 252}, {1, 255}}}},
    {"PET",
     {0, {{63, 0}, {1, 1}, {85, 170}, {1, 171}, {42, 255}, {63, 255}}},
     {0, {{31, 62}, {2, 67}, {29, 125}, {1, 128}, {32, 64}, {2, 61}, {30, 1}, {1, 0}, {126, 252}, {1, 255}}},
     {0, {{1, 1}, {127, 255}, {2, 248}, {62, 0}, {41, 165}, {2, 174}, {19, 250}, {1, 255}}}},
    {"Hot Metal Blue",
     {0, {{85, 0}, {17, 50}, {17, 90}, {34, 190}, {17, 255}, {85, 255}}},
     {0, {{119, 0}, {119, 224}, {17, 255}}},
     {0,
      {{17, 33}, {25, 83}, {1, 84}, {33, 149}, {17, 183}, {1, 184}, {8, 200}, {17, 150}, {17, 50}, {17, 0},
       {17, 0}, {68, 200}, {17, 255}}}},
};

// PET 20 Step: twenty flat steps of one colour each.
struct Step {
    int length;
    int red;
    int green;
    int blue;
};

const Step pet20Steps[] = {
    {13, 0, 0, 0},       {13, 96, 0, 80},     {13, 48, 48, 80},    {12, 48, 48, 112},   {13, 80, 80, 128},
    {13, 96, 96, 176},   {13, 112, 112, 192}, {12, 128, 128, 224}, {13, 48, 96, 48},    {13, 48, 144, 48},
    {13, 80, 192, 80},   {12, 64, 224, 64},   {13, 224, 224, 80},  {13, 208, 208, 96},  {13, 208, 176, 64},
    {12, 208, 144, 0},   {13, 192, 96, 0},    {13, 176, 48, 0},    {13, 255, 0, 0},     {13, 255, 255, 255},
};

constexpr int entries = 256;

std::vector<int> expand(const Channel& channel)
{
    std::vector<int> values{channel.first};
    for (const Segment& segment : channel.segments) {
        const double from = values.back();
        for (int k = 1; k <= segment.length; ++k)
            values.push_back(int(std::floor(from + (segment.end - from) * k / segment.length + 0.5)));
    }
    return values;
}

struct Table {
    std::string name;
    std::vector<int> red, green, blue;
};

// Hue from blue (240 degrees) down to red, full saturation and value.
Table rainbow()
{
    Table table{"Rainbow", {}, {}, {}};
    for (int i = 0; i < entries; ++i) {
        const double hue = 240.0 * (entries - 1 - i) / (entries - 1) / 60.0;
        const int sector = std::min(int(hue), 3);
        const double f = hue - sector;
        double r = 0, g = 0, b = 0;
        switch (sector) {
        case 0: r = 1; g = f; break;         // red to yellow
        case 1: r = 1 - f; g = 1; break;     // yellow to green
        case 2: g = 1; b = f; break;         // green to cyan
        default: g = 1 - f; b = 1; break;    // cyan to blue
        }
        table.red.push_back(int(std::lround(r * 255)));
        table.green.push_back(int(std::lround(g * 255)));
        table.blue.push_back(int(std::lround(b * 255)));
    }
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: zelutgen <luttable.xml>\n";
        return 2;
    }
    std::vector<Table> tables;
    for (const Palette& palette : segmentedPalettes)
        tables.push_back({palette.name, expand(palette.red), expand(palette.green), expand(palette.blue)});
    Table steps{"PET 20 Step", {}, {}, {}};
    for (const Step& step : pet20Steps) {
        for (int k = 0; k < step.length; ++k) {
            steps.red.push_back(step.red);
            steps.green.push_back(step.green);
            steps.blue.push_back(step.blue);
        }
    }
    tables.push_back(steps);
    tables.push_back(rainbow());

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<luttable>\n";
    for (const Table& table : tables) {
        if (table.red.size() != entries || table.green.size() != entries || table.blue.size() != entries) {
            std::cerr << "zelutgen: the table \"" << table.name << "\" does not have " << entries << " entries\n";
            return 1;
        }
        xml += "  <lut name=\"" + table.name + "\">\n";
        for (int i = 0; i < entries; ++i) {
            xml += "    <color>" + std::to_string(table.red[i]) + "," + std::to_string(table.green[i]) + "," +
                   std::to_string(table.blue[i]) + "</color>\n";
        }
        xml += "  </lut>\n";
    }
    xml += "</luttable>\n";

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << xml;
    out.close();
    if (!out) {
        std::cerr << "zelutgen: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
