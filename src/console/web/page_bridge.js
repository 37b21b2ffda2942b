// The program's side of the page (page_bridge.h), an emscripten library:
// each function passes its bytes to the hooks that the page hands over as
// Module.bstPage when it starts a run (page/page.mjs says what each does).
// The two that wait return to the program through Asyncify once the page's
// promise settles, so the page goes on while the program waits.
mergeInto(LibraryManager.library, {
  bst_page_write: function (stream, bytes, size) {
    Module.bstPage.write(stream, HEAPU8.slice(bytes, bytes + size));
  },
  bst_page_read_input: function (buffer, size) {
    return Asyncify.handleAsync(async () => {
      const chunk = await Module.bstPage.readInput(size);
      HEAPU8.set(chunk, buffer);
      return chunk.length;
    });
  },
  bst_page_unread_input: function (count) {
    Module.bstPage.unreadInput(count);
  },
  bst_page_begin_key_wait: function () {
    Module.bstPage.beginKeyWait();
  },
  bst_page_next_key_byte: function (timeout) {
    return Asyncify.handleAsync(() => Module.bstPage.nextKeyByte(timeout));
  },
  bst_page_end_key_wait: function () {
    Module.bstPage.endKeyWait();
  },
  bst_page_gb2312_lead_byte: function (utf8, size) {
    return Module.bstPage.gb2312LeadByte(HEAPU8.slice(utf8, utf8 + size));
  },
});
