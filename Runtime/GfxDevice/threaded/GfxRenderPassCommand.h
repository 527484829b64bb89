#pragma once
// The payload of a native render pass's begin command, written by the client
// and read by the worker in one place: i64 sub-pass count; per sub-pass the
// input and colour-output attachment indices (each an i64 count and i32s)
// and the depth flag; i64 attachment count; the 40-byte attachments; the
// depth attachment's index.
struct RenderPassSetup;
class GfxCommandWriter;
class GfxCommandReader;

// Writes the id and the payload, then submits.
void WriteRenderPassCommand(GfxCommandWriter& writer, const RenderPassSetup& setup);
// False (logged) when a count is larger than any pass holds: nothing after it
// is to be trusted.
bool ReadRenderPassCommand(GfxCommandReader& reader, RenderPassSetup& setup);
