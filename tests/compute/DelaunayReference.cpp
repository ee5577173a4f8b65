/*
 * Builds a Delaunay triangulation by incremental insertion into a super-triangle. AddPoint
 * collects vertices from index 1 on, and Mesh sorts them by X and calls Triangulate. For each
 * point, Triangulate removes the open triangles whose circumcircle holds it and joins the edges
 * left around the hole to that point. InCircum computes each triangle slot's circumcircle once and
 * caches it. Slot 0 of both arrays is unused, triangle corners are positions after the sort, and
 * positions n+1 to n+3 hold the super-triangle.
 */
#include "DelaunayReference.h"

#include <cmath>

void TDelaunayReference::AddPoint(int number, double x, double y)
{
    // A NaN or infinite coordinate is dropped without taking a slot, so NextVertex counts only
    // usable points.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // A point is a duplicate only when both differences are strictly below 1e-6; the earlier point
    // is kept and the later one is dropped.
    for (int i = 1; i < NextVertex; ++i)
        if (std::fabs(x - Vertices[i].X) < 1e-6 && std::fabs(y - Vertices[i].Y) < 1e-6)
            return;
    // The vector may already be longer than NextVertex, for instance after a previous Mesh wrote
    // super-triangle corners there; those slots are simply overwritten.
    if (static_cast<int>(Vertices.size()) <= NextVertex)
        Vertices.resize(NextVertex + 1);
    Vertices[NextVertex] = {number, x, y};
    ++NextVertex;
}

void TDelaunayReference::Mesh()
{
    // With fewer than three points nothing is triangulated and TriangleCount keeps its previous
    // value.
    const int n = NextVertex - 1;
    SortVerticesByX(1, n);
    if (n >= 3)
        TriangleCount = Triangulate(n);
}

void TDelaunayReference::SortVerticesByX(int lo, int hi)
{
    if (lo >= hi)
        return;
    // Hoare-style quicksort on X over the inclusive range lo..hi, with the middle element's X as
    // pivot; order among equal X is not kept.
    const double pivot = Vertices[(lo + hi) / 2].X;
    int i = lo;
    int j = hi;
    do {
        while (Vertices[i].X < pivot)
            ++i;
        while (Vertices[j].X > pivot)
            --j;
        if (i <= j) {
            std::swap(Vertices[i], Vertices[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j)
        SortVerticesByX(lo, j);
    if (i < hi)
        SortVerticesByX(i, hi);
}

bool TDelaunayReference::InCircum(double xp, double yp, double x1, double y1, double x2,
                                  double y2, double x3, double y3, double& Xc, double& Yc,
                                  double& R, int index)
{
    DelaunayTriangle& t = DelaunayTriangles[index];
    // A cached circle is reused even when different corner coordinates are passed, so the cache
    // must be cleared whenever the slot gets a new triangle.
    if (t.CircleKnown == 1) {
        Xc = t.Xc;
        Yc = t.Yc;
        R = t.R;
        const double dx = xp - Xc;
        const double dy = yp - Yc;
        return dx * dx + dy * dy <= R * R;
    }
    // When all three Y values are within 1e-6 no circle is computed: the outputs stay untouched,
    // nothing is cached and the point counts as outside.
    if (std::fabs(y1 - y2) < 1e-6 && std::fabs(y2 - y3) < 1e-6) {
        ++CoincidentTests;  // in place of a message box per test
        return false;
    }
    const double mx1 = (x1 + x2) / 2;
    const double my1 = (y1 + y2) / 2;
    const double mx2 = (x2 + x3) / 2;
    const double my2 = (y2 + y3) / 2;
    const double m1 = -(x2 - x1) / (y2 - y1);
    const double m2 = -(x3 - x2) / (y3 - y2);
    // A horizontal edge 1-2 makes m1 unusable, so the centre lies on that edge's vertical
    // bisector. For (0,0), (2,0), (0,2): Xc = 1, m2 = 1, Yc = 1 + 1·(1 − 1) = 1, and R = √2.
    if (std::fabs(y2 - y1) < 1e-6) {
        Xc = mx1;
        Yc = my2 + m2 * (Xc - mx2);
    } else if (std::fabs(y3 - y2) < 1e-6) {
        Xc = mx2;
        Yc = my1 + m1 * (Xc - mx1);
    } else if (m1 != m2) {
        Xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        Yc = my1 + m1 * (Xc - mx1);
    } else {
        Xc = (x1 + x2 + x3) / 3;
        Yc = (y1 + y2 + y3) / 3;
    }
    const double ex = x2 - Xc;
    const double ey = y2 - Yc;
    const double rsqr = ex * ex + ey * ey;
    R = std::sqrt(rsqr);
    t.Xc = Xc;
    t.Yc = Yc;
    t.R = R;
    t.CircleKnown = 1;
    const double dx = xp - Xc;
    const double dy = yp - Yc;
    // The test uses <=, so a point exactly on the circle counts as inside.
    return dx * dx + dy * dy <= rsqr;
}

namespace {
double cross(double ax, double ay, double bx, double by, double px, double py)
{
    // Positive when p lies left of the directed line from a to b.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}
}  // namespace

int TDelaunayReference::Triangulate(int n)
{
    double xmin = Vertices[1].X, xmax = xmin, ymin = Vertices[1].Y, ymax = ymin;
    for (int i = 2; i <= n; ++i) {
        if (Vertices[i].X < xmin) xmin = Vertices[i].X;
        if (Vertices[i].X > xmax) xmax = Vertices[i].X;
        if (Vertices[i].Y < ymin) ymin = Vertices[i].Y;
        if (Vertices[i].Y > ymax) ymax = Vertices[i].Y;
    }
    const double dx = xmax - xmin;
    const double dy = ymax - ymin;
    const double dmax = dx > dy ? dx : dy;
    // The centre is truncated towards zero. The loop below checks that every bounding-box corner
    // lies strictly inside the counter-clockwise super-triangle, and it falls back to the exact
    // centre if any corner does not.
    double xmid = std::trunc((xmax + xmin) / 2);
    double ymid = std::trunc((ymax + ymin) / 2);
    // A truncated centre can leave a small cloud outside the super-triangle: then the exact one.
    const double cx[4] = {xmin, xmax, xmax, xmin};
    const double cy[4] = {ymin, ymin, ymax, ymax};
    for (int c = 0; c < 4; ++c) {
        const double ax = xmid - 2 * dmax, ay = ymid - dmax;
        const double bx = xmid + 2 * dmax, by = ymid - dmax;
        const double tx = xmid, ty = ymid + 2 * dmax;
        if (!(cross(ax, ay, bx, by, cx[c], cy[c]) > 0 && cross(bx, by, tx, ty, cx[c], cy[c]) > 0
              && cross(tx, ty, ax, ay, cx[c], cy[c]) > 0)) {
            xmid = (xmax + xmin) / 2;
            ymid = (ymax + ymin) / 2;
            break;
        }
    }
    if (static_cast<int>(Vertices.size()) < n + 4)
        Vertices.resize(n + 4);
    Vertices[n + 1].X = xmid - 2 * dmax;
    Vertices[n + 1].Y = ymid - dmax;
    Vertices[n + 2].X = xmid;
    Vertices[n + 2].Y = ymid + 2 * dmax;
    Vertices[n + 3].X = xmid + 2 * dmax;
    Vertices[n + 3].Y = ymid - dmax;

    CoincidentTests = 0;
    // Slot 0 stays empty and slot 1 is the super-triangle (n+1, n+2, n+3): bottom-left, top,
    // bottom-right.
    DelaunayTriangles.assign(2, DelaunayTriangle{});
    DelaunayTriangles[1].V1 = n + 1;
    DelaunayTriangles[1].V2 = n + 2;
    DelaunayTriangles[1].V3 = n + 3;
    std::vector<char> complete(2, 0);
    int ntri = 1;
    std::vector<int> e1(1), e2(1);  // edges at 1 .. nedge

    for (int i = 1; i <= n; ++i) {
        const double xp = Vertices[i].X;
        const double yp = Vertices[i].Y;
        int nedge = 0;
        int j = 0;
        do {
            ++j;
            if (!complete[j]) {
                DelaunayTriangle& t = DelaunayTriangles[j];
                const DelaunayVertex& a = Vertices[t.V1];
                const DelaunayVertex& b = Vertices[t.V2];
                const DelaunayVertex& c = Vertices[t.V3];
                double xc = 0, yc = 0, r = 0;
                const std::int64_t before = CoincidentTests;
                const bool inside = InCircum(xp, yp, a.X, a.Y, b.X, b.Y, c.X, c.Y, xc, yc, r, j);
                // A change in the counter shows that InCircum found no circle; such a triangle is
                // neither closed nor removed.
                if (CoincidentTests != before) {
                    // No circle: kept open, never taken as containing the point.
                } else if (xc + r < xp) {
                    complete[j] = 1;
                } else if (inside) {
                    e1.resize(nedge + 4);
                    e2.resize(nedge + 4);
                    e1[nedge + 1] = t.V1; e2[nedge + 1] = t.V2;
                    e1[nedge + 2] = t.V2; e2[nedge + 2] = t.V3;
                    e1[nedge + 3] = t.V3; e2[nedge + 3] = t.V1;
                    nedge += 3;
                    // The triangle is deleted by moving the last one, with its cached circle and
                    // flag, into slot j. The vacated slot's cache is cleared, and j is stepped
                    // back so the moved triangle is tested too.
                    DelaunayTriangles[j] = DelaunayTriangles[ntri];
                    complete[j] = complete[ntri];
                    DelaunayTriangles[ntri].CircleKnown = 0;
                    --ntri;
                    --j;
                }
            }
        } while (j < ntri);

        // An edge shared by two removed triangles appears once in each direction; both copies are
        // zeroed. Vertex index 0 never occurs, so (0,0) marks a removed edge.
        for (int p = 1; p <= nedge - 1; ++p) {
            if (e1[p] == 0 && e2[p] == 0)
                continue;
            for (int k = p + 1; k <= nedge; ++k) {
                if (e1[k] == 0 && e2[k] == 0)
                    continue;
                if (e1[p] == e2[k] && e2[p] == e1[k]) {
                    e1[p] = e2[p] = e1[k] = e2[k] = 0;
                }
            }
        }
        // Each edge left over bounds the hole and becomes a new triangle with the point, keeping
        // the edge's direction and starting with no cached circle.
        for (int p = 1; p <= nedge; ++p) {
            if (e1[p] == 0 && e2[p] == 0)
                continue;
            ++ntri;
            if (static_cast<int>(DelaunayTriangles.size()) <= ntri) {
                DelaunayTriangles.resize(ntri + 1);
                complete.resize(ntri + 1);
            }
            DelaunayTriangle& t = DelaunayTriangles[ntri];
            t.V1 = e1[p];
            t.V2 = e2[p];
            t.V3 = i;
            t.CircleKnown = 0;
            complete[ntri] = 0;
        }
    }

    // Every triangle touching a super-triangle corner (index above n) is removed by moving the
    // last triangle into its slot and retesting that slot.
    int j = 0;
    do {
        ++j;
        DelaunayTriangle& t = DelaunayTriangles[j];
        if (t.V1 > n || t.V2 > n || t.V3 > n) {
            t.V1 = DelaunayTriangles[ntri].V1;
            t.V2 = DelaunayTriangles[ntri].V2;
            t.V3 = DelaunayTriangles[ntri].V3;
            --ntri;
            --j;
        }
    } while (j < ntri);
    return ntri;
}
