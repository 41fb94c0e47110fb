// The dialog queue: one modal dialog at a time, first asked first shown.
import type { ComponentChildren } from 'preact';

export interface DialogButton {
  label: string;
  value: string;
  kind?: 'primary' | 'danger';
}

export interface DialogSpec {
  title: string;
  body: ComponentChildren;
  buttons: DialogButton[];
  wide?: boolean;
  cancel?: string;
}

interface Pending {
  spec: DialogSpec;
  resolve: (value: string) => void;
}

/** The value a dismissed dialog returns: its cancel value, else its last button's, else "cancel". */
export function cancelValue(spec: DialogSpec): string {
  return spec.cancel ?? spec.buttons[spec.buttons.length - 1]?.value ?? 'cancel';
}

export class DialogQueue {
  private queue: Pending[] = [];

  constructor(private changed: () => void) {}

  get current(): DialogSpec | null {
    return this.queue[0]?.spec ?? null;
  }

  get shown(): boolean {
    return this.queue.length > 0;
  }

  ask(spec: DialogSpec): Promise<string> {
    return new Promise((resolve) => {
      this.queue.push({ spec, resolve });
      if (this.queue.length === 1) this.changed();
    });
  }

  inform(title: string, body: ComponentChildren): Promise<string> {
    return this.ask({ title, body, buttons: [{ label: 'OK', value: 'ok', kind: 'primary' }] });
  }

  /** Closes the dialog shown with a value; the next one, if any, is shown. */
  answer(value: string): void {
    const head = this.queue.shift();
    this.changed();
    head?.resolve(value);
  }
}
