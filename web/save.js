// The save: the next block of the tone as the desktop's WAV file, written where the user
// chooses through the browser's save-file picker, or offered as a download where there is none.

// The picker as the desktop's save dialog: one "wavfiles (*.wav)" type, no name suggested.
const TYPES = [{description: 'wavfiles (*.wav)', accept: {'audio/wav': ['.wav']}}];
// A download needs a name; the desktop leaves it to the dialog.
const DOWNLOAD_NAME = '合成音.wav';

let downloadUrl = null;

// Returns when the file is written or the user cancelled; onFailure(name, reason) on an error.
export async function saveTone(core, {onFailure}) {
  if (typeof window.showSaveFilePicker === 'function') {
    let handle;
    try {
      handle = await window.showSaveFilePicker({types: TYPES, excludeAcceptAllOption: true});
    } catch (error) {
      if (error.name === 'AbortError') return;  // cancelled: nothing rendered, nothing written
      onFailure('', error.message);
      return;
    }
    // Rendered only once a name is chosen, as the desktop does after its dialog.
    const bytes = core.save(Date.now() / 1000);
    try {
      const writable = await handle.createWritable();
      await writable.write(bytes);
      await writable.close();
    } catch (error) {
      onFailure(handle.name, error.message);
    }
    return;
  }
  const bytes = core.save(Date.now() / 1000);
  if (downloadUrl) URL.revokeObjectURL(downloadUrl);  // the previous save's, long taken
  downloadUrl = URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}));
  const link = document.createElement('a');
  link.href = downloadUrl;
  link.download = DOWNLOAD_NAME;
  link.click();
}
