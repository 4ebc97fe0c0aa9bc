// The save, once the core has stopped the tone and asked for a name (WebView::RunSaveDialog):
// the file is written where the user chooses through the browser's save-file picker, or offered
// as a download where there is none. The core renders the file only once a name is chosen, as
// the desktop does after its dialog, and words the warning when the file cannot be written.

// A download needs a name; the desktop leaves it to the dialog.
const DOWNLOAD_NAME = '合成音.wav';

let downloadUrl = null;

// filter: the dialog's one filter as shown ("wavfiles (*.wav)"), pattern its files ("*.wav").
// core.renderSaveFile() gives the file's bytes; core.saveFailed(name, reason) warns.
export async function saveTone(core, filter, pattern) {
  if (typeof window.showSaveFilePicker === 'function') {
    const types = [{description: filter, accept: {'audio/wav': [pattern.replace(/^\*/, '')]}}];
    let handle;
    try {
      handle = await window.showSaveFilePicker({types, excludeAcceptAllOption: true});
    } catch (error) {
      if (error.name === 'AbortError') return;  // cancelled: nothing rendered, nothing written
      core.saveFailed('', error.message);
      return;
    }
    const bytes = core.renderSaveFile();
    try {
      const writable = await handle.createWritable();
      await writable.write(bytes);
      await writable.close();
    } catch (error) {
      core.saveFailed(handle.name, error.message);
    }
    return;
  }
  const bytes = core.renderSaveFile();
  if (downloadUrl) URL.revokeObjectURL(downloadUrl);  // the previous save's, long taken
  downloadUrl = URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}));
  const link = document.createElement('a');
  link.href = downloadUrl;
  link.download = DOWNLOAD_NAME;
  link.click();
}
