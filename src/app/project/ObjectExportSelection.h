#pragma once
// The object chooser of the export and meshing commands: which objects and which kinds of their
// data to take.

#include <cstdint>

// Data kinds chosen (bits): 1 object points, 2 point cloud, 4 polygons, 8 triangles.
enum : std::uint8_t {
    ChosenObjectPoints = 1,
    ChosenPointCloud = 2,
    ChosenPolygons = 4,
    ChosenTriangles = 8,
};

// Shows the chooser over ProjectObjects with the kinds' check boxes enabled as asked. After OK the
// chosen objects (without the inactive ones when active-only is set) are SelectedObjects, the first
// of them the current object, and the ticked enabled kinds are returned; 0 when cancelled or when
// there are no objects. activeOnly goes in and comes back as the user left it.
int SelectObjectsForExport(bool points, bool cloud, bool polygons, bool triangles, bool multiSelect, bool& activeOnly);
