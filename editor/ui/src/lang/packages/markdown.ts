import { markdown } from '@codemirror/lang-markdown';

export default () => markdown();
