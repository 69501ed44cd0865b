// Internal to vykgeom: visiting the half-edges around one vertex of a half-edge structure, shared by
// the feature-edge steps and the texture atlas. Not part of the public API. The visitors only read
// the structure; f may not change its rings while they run.
#pragma once

#include "geometry/half_edge.h"

namespace v3d_detail {

// Visits every half-edge the ring iterator reports around v (the outgoing ones and, at a border,
// the arriving border half-edge); f(h, neighbour).
template <typename F> void for_ring(const V3dHds* hds, int v, F f)
{
    V3dHdsRing ring;
    for (V3dHalfEdge* h = v3d_hds_ring_first(&ring, hds->vertices[v]); h; h = v3d_hds_ring_next(&ring))
        f(h, ring.neighbour);
}

// Visits the half-edges leaving v, without the arriving border half-edge.
template <typename F> void for_outgoing(const V3dHds* hds, int v, F f)
{
    V3dHalfEdge* start = hds->vertices[v];
    if (!start)
        return;
    V3dHalfEdge* h = start;
    do {
        V3dHalfEdge* next = h->ring_next;
        f(h);
        h = next;
    } while (h != start);
}

} // namespace v3d_detail
