#pragma once
// Free drawing helpers over the Renderer primitives. z is the depth of every vertex; n is a
// segment count.
#include <cstdint>

#include "engine/math/aabb.h"
#include "engine/math/matrix.h"
#include "engine/render/color.h"
#include "engine/render/renderer.h"

namespace Zarnith {

class ZNAnimMesh;
class ZNMesh;
class ZNWire;
struct UVQuad;

// Largest segment count of RenderArc and FillPie; larger counts are clamped.
constexpr uint32_t MaxArcSegments = 512;
constexpr uint32_t MaxPieSegments = 512;

void FillTriangle(Renderer* r, const znVector3& a, const znVector3& b, const znVector3& c, VIColor color);
// The texture is the one set last with SetTexture.
void FillTriangleTex(Renderer* r, const znVector3& p0, const znVector2& uv0, const znVector3& p1,
                     const znVector2& uv1, const znVector3& p2, const znVector2& uv2, VIColor color);
// Nothing when x0 > x1 or y0 > y1.
void FillBar(Renderer* r, float x0, float y0, float x1, float y1, VIColor color, float z);
void FillCircle(Renderer* r, float x, float y, float radius, VIColor color, uint32_t n, float z);
// The point at `angle` of the ellipse with semi-axis a along `axis` and b across it.
znVector2 GetEllipsePoint(const znVector2& centre, const znVector2& axis, float a, float b, float angle);
void FillEllipse(Renderer* r, VIColor color, uint32_t n, float z, const znVector2& centre, float a, float b,
                 znVector2 axis);
// Ring sector between radii r1 and r2; the colour runs from c1 at angle1 to c2 at angle2.
void FillPie(Renderer* r, const znVector2& centre, float r1, float r2, float angle1, float angle2, VIColor c1,
             VIColor c2, uint32_t n, float z);

void RenderLine(Renderer* r, const znVector2& p1, const znVector2& p2, VIColor c1, VIColor c2, float z1,
                float z2);
void RenderLine(Renderer* r, const znVector3& a, const znVector3& b, VIColor ca, VIColor cb);
void RenderLine(Renderer* r, const VertexCT& a, const VertexCT& b);
void RenderRect(Renderer* r, const AABB2& box, float z, VIColor color);
// The outline and both diagonals.
void RenderRectCrossed(Renderer* r, const AABB2& box, float z, VIColor color);
void RenderEllipse(Renderer* r, const znVector2& centre, float rx, float ry, VIColor color, uint32_t n, float z);
// rx along `axis`, ry across it.
void RenderEllipse(Renderer* r, const znVector2& centre, float rx, float ry, const znVector2& axis,
                   VIColor color, uint32_t n, float z);
// Open outline of n lines from angle a0 to a1.
void RenderArc(Renderer* r, const znVector2& centre, float radius, float a0, float a1, VIColor color, uint32_t n,
               float z);
// n points alternating between radii r0 and r1.
void RenderStar(Renderer* r, VIColor color, uint32_t n, const znVector2& centre, float r0, float r1,
                float start_angle, float z);
// Arrow head at `tip` pointing along `dir`; a zero direction draws a small circle.
void RenderArrow(Renderer* r, const znVector3& tip, const znVector2& dir, float size, VIColor color, bool closed);

// Sets the texture and draws the quad from (x, y) to (x + w, y - h), uv (0, 0) at top-left.
void RenderTextureXY(Renderer* r, uint32_t texture_id, const znVector3& top_left, float w, float h,
                     VIColor color);
// Quad of half extents a, b rotated by angle about its centre; the caller sets the texture.
void RenderTextureRotated(Renderer* r, const znVector3& centre, float a, float b, float angle, VIColor color);
// Particle quad with half extent a along the unit `dir` and b across it. With dir (1, 0) the
// corners take uv.p[0] top-left, p[1] top-right, p[2] bottom-right, p[3] bottom-left.
void RenderParticle(Renderer* r, const znVector3& centre, float a, float b, const UVQuad& uv, VIColor color,
                    const znVector2& dir);

// ModelToWorld x RotateY(angle) x Scale(sx, sy, 1) x Translate(pos), through DrawMesh.
void RenderMesh(Renderer* r, ZNMesh* mesh, const znVector3& pos, float angle, float sx, float sy);
// The mesh's own render in a colour, with the same transform at angle 0.
void RenderMesh(Renderer* r, ZNMesh* mesh, const znVector3& pos, float sx, float sy, VIColor color);
// ModelToWorld x RotateY(angle) x Translate(pos).
void RenderAMesh(Renderer* r, ZNAnimMesh* mesh, uint32_t animation, float time, const znVector3& pos,
                 float angle);
// The mesh's triangles moved by m, group by group with their textures.
void RenderMesh(Renderer* r, ZNMesh* mesh, const znMatrix44& m, VIColor colour);
// Frame floor(time) of the action in white; see ZNAnimMesh::Skin.
void RenderAMesh(Renderer* r, ZNAnimMesh* mesh, const znMatrix44& m, int action, float time);
// A bone of the given length as a pyramid of lines, from the origin up y, moved by m.
void RenderBone(Renderer* r, const znMatrix44& m, float length);
void RenderWire(Renderer* r, const ZNWire* wire, const znVector3& offset, VIColor colour);

// One line of text in a font resource. halign 1/2 centre/right-align on pos.x, valign 1/2
// raise the text by half/all of size; glyphs hang from y down to y - size.
void RenderText(Renderer* r, uint32_t font_id, const znVector3& pos, VIColor color, float size, uint8_t halign,
                float spacing, const char* text, uint8_t valign, bool box_only, bool particle);

// Polyline strokes, at z 0.
void RenderSegmentPart(Renderer* r, const znVector2& a, const znVector2& b, VIColor color);
// Pieces of 5.01 units, at most 64 of them.
void RenderPolySegment(Renderer* r, const znVector2& a, const znVector2& b, VIColor color);
// `inner` puts the shaded edge inside the arc.
void RenderPolyArc(Renderer* r, const znVector2& centre, float radius, float a0, float a1, bool inner,
                   VIColor color);

}  // namespace Zarnith
