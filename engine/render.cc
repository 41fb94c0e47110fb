// "paint" and "paint_window": document tiles and LibreOffice's own windows as straight RGBA pixels.

#include <algorithm>

#include "engine/engine.hh"
#include "engine/params.hh"

namespace uvak::engine {

namespace {

// At four bytes a pixel, the largest square is 4096 x 4096 x 4 = 64 MiB.
constexpr int max_side = 4096;

bool valid_side(int pixels)
{
    return pixels >= 1 && pixels <= max_side;
}

} // namespace

Outcome Engine::paint(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    int px_w = params.int32("px_w"), px_h = params.int32("px_h");
    // Checked before painting, so zero, negative or oversized dimensions never reach the document.
    if (!valid_side(px_w) || !valid_side(px_h))
        return Error{"taille de tuile invalide"};
    int x = params.int32("x"), y = params.int32("y"), w = params.int32("w"), h = params.int32("h");
    auto part = params.exact_int("part");
    // Only the low 32 bits of the part survive: 4294967297 selects part 1. Without a part, the
    // call that names none is used.
    Bytes pixels = part ? doc.paint_part(static_cast<int>(static_cast<std::uint32_t>(*part)), px_w, px_h, x, y, w, h)
                        : doc.paint(px_w, px_h, x, y, w, h);
    // The size of the buffer actually painted (the low 32 bits of what was asked).
    return Reply{Json{{"px_w", px_w}, {"px_h", px_h}}, std::move(pixels)};
}

Outcome Engine::paint_window(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    int w = params.int32("w"), h = params.int32("h");
    if (!valid_side(w) || !valid_side(h))
        return Error{"taille de fenêtre invalide"};
    // A missing scale counts as 1; 0.5 is raised to 1 and 5 lowered to 3.
    double scale = std::clamp(params.number("scale").value_or(1.0), 1.0, 3.0);
    auto window = static_cast<unsigned>(params.int32("window"));
    auto painted = doc.paint_window(window, params.int32("x"), params.int32("y"), w, h, scale);
    // The painting call returns pixels rather than an error, so failure is read from the office
    // just afterwards.
    if (auto error = office.last_error())
        return Error{"rendu de la fenêtre " + std::to_string(window) + " : " + *error};
    // The size comes from the painted result, not from the w and h of the request.
    return Reply{Json{{"px_w", painted.px_w}, {"px_h", painted.px_h}}, std::move(painted.pixels)};
}

} // namespace uvak::engine
